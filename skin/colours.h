#pragma once

#include <QColor>

// The colours both windows' skins share.
namespace skin {

inline constexpr QColor kTitleStripColour{35, 42, 50};  // the title strip and its field
inline constexpr QColor kDarkFaceColour{0, 2, 6};       // behind the texts and the sliders
inline constexpr QColor kFrameColour{68, 69, 71};       // frames of fields and sliders

}  // namespace skin
