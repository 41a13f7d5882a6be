#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "audio/audio_types.h"
#include "words/language.h"

// What the mixer window shows, as plain data: the logic fills it in, the window copies it onto
// its widgets. Nothing here knows Qt.
namespace mixer {

// The window's texts. The titles are said in the window's language; the terminal tool and the
// tests take English.
inline constexpr std::string_view kWindowCaption = "tonebox";
inline constexpr std::string_view kTitleWithDevice = "tonebox v1.165";
inline std::string TitleWithoutDevice(const words::Language& language = words::English()) {
  return words::Fill(language.Translate("MixerTitles", "%1 (No device connected)"),
                     {kTitleWithDevice});
}
// While another program works with the device; `holder` names it ("burnbox (process 12)").
inline std::string BusyTitle(std::string_view holder,
                             const words::Language& language = words::English()) {
  return words::Fill(language.Translate("MixerTitles", "%1 (Device in use by %2)"),
                     {kTitleWithDevice, holder});
}
// While the device library is held by another program, so the device cannot be looked for.
inline std::string TitleLibraryBusy(const words::Language& language = words::English()) {
  return words::Fill(language.Translate("MixerTitles", "%1 (Device in use by another program)"),
                     {kTitleWithDevice});
}
// While the device cannot be used at all (its state cannot be read or kept).
inline std::string TitleUnusable(const words::Language& language = words::English()) {
  return words::Fill(language.Translate("MixerTitles", "%1 (Device cannot be used)"),
                     {kTitleWithDevice});
}

// The three channels in the order of the tables below.
inline constexpr int kChannelCount = 3;
inline constexpr int ChannelIndex(audio::AudioChannel channel) {
  return static_cast<int>(channel);
}

// The fixed facts of one channel's row: its control ids, the artwork of its mute button, its
// slider's range and the names its settings are stored under.
struct ChannelTraits {
  audio::AudioChannel channel;
  int slider_id;
  int button_id;
  int check_box_id;               // the hidden mute check box
  int sounding_image;             // mute button artwork while the channel sounds
  int muted_image;                // ... while it is muted
  int disabled_image;             // ... while the button is disabled
  int max_position;               // the slider runs from 0 to this
  std::string_view volume_value;  // the stored setting of the volume
  std::string_view mute_value;    // the stored setting of the mute
};

inline constexpr std::array<ChannelTraits, kChannelCount> kChannelTraits{{
    {audio::AudioChannel::kInput, 1002, 1023, 1005, 133, 134, 158, 6, "AUX", "AUXmute"},
    {audio::AudioChannel::kEarphone, 1000, 1033, 1003, 135, 136, 156, 27, "HeadPhone",
     "HeadPhonemute"},
    {audio::AudioChannel::kMic, 1001, 1034, 1004, 137, 138, 157, 14, "MIC", "MICmute"},
}};

inline constexpr const ChannelTraits& TraitsOf(audio::AudioChannel channel) {
  return kChannelTraits[static_cast<size_t>(ChannelIndex(channel))];
}

// The state of one channel's controls.
struct ChannelControls {
  int position = 0;
  // Grows whenever the program (not the user) sets the position, so that the window moves the
  // slider only then and never pulls it away from under the user's hand.
  uint32_t position_serial = 0;
  bool slider_enabled = false;
  bool slider_coloured = false;  // the sounding colour; grey otherwise
  int image = 0;                 // the button's normal and pressed artwork
  int disabled_image = 0;        // its disabled artwork
  bool button_enabled = false;
  int check_state = 0;  // the hidden mute check box: 0 clear, 1 checked, 2 indeterminate
  bool check_enabled = true;
  // The number of the last of the window's moves of this slider that the logic has handled
  // (MixerActions::SliderMoved). While the window has sent later ones, the position here is
  // older than what the user put on the slider, and the window keeps the user's.
  uint32_t moves_handled = 0;

  bool operator==(const ChannelControls&) const = default;
};

// Every control state the logic decides.
struct MixerView {
  std::string title;
  // The program's first detection still runs: nothing is known of the device yet, so the
  // window draws its audio controls neutral (disabled, no slider thumbs, grey mute buttons)
  // instead of values it does not have.
  bool detecting = false;
  std::array<ChannelControls, kChannelCount> channels{};
  bool set_default_enabled = false;
  int record_disable_state = 0;  // the hidden "iOS Record Disable" check box
  bool lighting_default_checked = false;
  bool lighting_glowlink_checked = false;

  ChannelControls& Of(audio::AudioChannel channel) {
    return channels[static_cast<size_t>(ChannelIndex(channel))];
  }
  const ChannelControls& Of(audio::AudioChannel channel) const {
    return channels[static_cast<size_t>(ChannelIndex(channel))];
  }
  bool operator==(const MixerView&) const = default;
};

// The view while the program's first detection runs: the program's name as the title, every
// audio control disabled and grey, the mute buttons on their grey (sounding) artwork without
// a disabled image, so they show greyed out rather than red.
MixerView InitialView();

// Receives the view whenever the logic changed it. Called on whichever thread runs the logic;
// an implementation hands the copy on to the window's thread.
class ViewSink {
 public:
  virtual ~ViewSink() = default;
  virtual void Show(const MixerView& view) = 0;
};

}  // namespace mixer
