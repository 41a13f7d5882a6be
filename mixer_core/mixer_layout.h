#pragma once

#include <array>
#include <string_view>

#include "words/language.h"

// The mixer window's controls: ids, kinds, texts and places in dialog units. The texts are
// English; the window shows them in its language (context "MixerLayout").
namespace mixer {

// The window's size in dialog units, and its font.
inline constexpr int kWindowWidthDlu = 290;
inline constexpr int kWindowHeightDlu = 165;
inline constexpr int kDialogFontPoints = 10;
inline constexpr int kProductNameFontPoints = 14;

enum class ControlKind {
  kPicture,        // a bitmap of the artwork
  kText,           // a static text
  kImageButton,    // a mute button
  kSlider,         // a volume slider
  kPolygonButton,  // a flat push button with a cut corner
  kCheckBox,
  kRadioButton,
};

struct ControlDef {
  int id;
  ControlKind kind;
  std::string_view text;
  int x, y, width, height;  // dialog units
  int bitmap = 0;           // pictures: the artwork number (0: none)
  bool hidden = false;      // never shown
};

// Control ids the window refers to by name.
inline constexpr int kBackgroundId = 1042;
inline constexpr int kTitleTextId = 1038;
inline constexpr int kProductNameId = 1020;
inline constexpr int kMinimiseId = 1044;
inline constexpr int kCloseId = 1043;
inline constexpr int kSetAsDefaultId = 1014;
inline constexpr int kExitId = 1016;
inline constexpr int kRecordDisableId = 1013;
inline constexpr int kLightingDefaultId = 1011;
inline constexpr int kLightingGlowLinkId = 1041;

// In creation order, which is also the stacking order: the background first, at the bottom.
inline constexpr std::array<ControlDef, 36> kControls{{
    {1042, ControlKind::kPicture, "", 0, 14, 290, 151, 108},
    {1032, ControlKind::kPicture, "", 10, 3, 12, 8, 132},
    {1038, ControlKind::kText, "", 28, 2, 230, 11},
    {1044, ControlKind::kPolygonButton, "\U0001F5D5", 262, 1, 13, 11},
    {1043, ControlKind::kPolygonButton, "\u2715", 275, 1, 13, 11},
    {1020, ControlKind::kText, "Velk Kyr Gaming Capture Box\nVX2R50", 111, 21, 163, 26},
    {1008, ControlKind::kText, CAPTOOLS_WORDS("MixerLayout", "HDMI / Controller"), 23, 45, 79, 14},
    {1022, ControlKind::kText, CAPTOOLS_WORDS("MixerLayout", "Input Audio"), 86, 61, 49, 12},
    {1023, ControlKind::kImageButton, "aux", 142, 60, 13, 12},
    {1002, ControlKind::kSlider, "", 162, 60, 103, 15},
    {1021, ControlKind::kText, CAPTOOLS_WORDS("MixerLayout", "HeadSet"), 23, 77, 36, 12},
    {1006, ControlKind::kText, CAPTOOLS_WORDS("MixerLayout", "Earphone"), 86, 96, 45, 12},
    {1033, ControlKind::kImageButton, "HP", 142, 94, 13, 12},
    {1000, ControlKind::kSlider, "", 162, 94, 103, 15},
    {1007, ControlKind::kText, CAPTOOLS_WORDS("MixerLayout", "MIC"), 86, 111, 24, 12},
    {1034, ControlKind::kImageButton, "MIC", 142, 109, 13, 12},
    {1001, ControlKind::kSlider, "", 162, 109, 103, 15},
    {1048, ControlKind::kPicture, "", 158, 112, 4, 6, 131},
    {1049, ControlKind::kPicture, "", 158, 97, 4, 6, 131},
    {1050, ControlKind::kPicture, "", 158, 63, 4, 6, 131},
    {1045, ControlKind::kPicture, "", 266, 112, 8, 6, 130},
    {1046, ControlKind::kPicture, "", 266, 97, 8, 6, 130},
    {1047, ControlKind::kPicture, "", 266, 63, 8, 6, 130},
    {1014, ControlKind::kPolygonButton, CAPTOOLS_WORDS("MixerLayout", "Set as default"), 23, 135,
     53, 12},
    {1016, ControlKind::kPolygonButton, CAPTOOLS_WORDS("MixerLayout", "Exit"), 222, 135, 53, 12},
    {1003, ControlKind::kCheckBox, CAPTOOLS_WORDS("MixerLayout", "Mute"), 126, 134, 33, 15, 0,
     true},
    {1004, ControlKind::kCheckBox, CAPTOOLS_WORDS("MixerLayout", "Mute"), 127, 136, 34, 15, 0,
     true},
    {1005, ControlKind::kCheckBox, CAPTOOLS_WORDS("MixerLayout", "Mute"), 127, 134, 34, 15, 0,
     true},
    {1013, ControlKind::kCheckBox, CAPTOOLS_WORDS("MixerLayout", "iOS Record Disable"), 105, 133,
     88, 15, 0, true},
    {1039, ControlKind::kText, CAPTOOLS_WORDS("MixerLayout", "Lighting effect"), 126, 134, 56, 12,
     0, true},
    {1011, ControlKind::kRadioButton, CAPTOOLS_WORDS("MixerLayout", "Default"), 134, 130, 47, 15, 0,
     true},
    {1041, ControlKind::kRadioButton, "GlowLink", 126, 135, 55, 15, 0, true},
    // Unused bitmaps along the bottom row.
    {1027, ControlKind::kPicture, "", 10, 150, 20, 10, 0, true},
    {1029, ControlKind::kPicture, "", 35, 150, 20, 10, 0, true},
    {1030, ControlKind::kPicture, "", 60, 150, 20, 10, 0, true},
    {1028, ControlKind::kPicture, "", 85, 150, 20, 10, 0, true},
}};

}  // namespace mixer
