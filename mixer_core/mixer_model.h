#pragma once

#include <array>
#include <cstdint>

#include "mixer_core/mixer_view.h"

namespace mixer {

// The mixer's state besides its controls: whether a device was found, the channels' mute
// flags (all muted at start) and the product kind of the last settings application.
struct MixerModel {
  bool device_present = false;
  // Another program held the device at the last stretch of work.
  bool device_busy = false;
  // A detection is owed: the last one could not run, or met the device library held by
  // another program.
  bool detect_pending = false;
  // A change of the user's did not reach the busy device: once it is free, the view shows what
  // the device holds.
  bool resync_pending = false;
  std::array<uint8_t, kChannelCount> mute{1, 1, 1};
  int32_t product_kind = 0;
  MixerView view = InitialView();

  uint8_t& Mute(audio::AudioChannel channel) {
    return mute[static_cast<size_t>(ChannelIndex(channel))];
  }
  uint8_t Mute(audio::AudioChannel channel) const {
    return mute[static_cast<size_t>(ChannelIndex(channel))];
  }
  ChannelControls& Controls(audio::AudioChannel channel) { return view.Of(channel); }
};

// Small steps on the controls that the handlers repeat.

// The mute button shows the muted or the sounding artwork, with the channel's disabled artwork.
void ShowMuteImages(ChannelControls& controls, const ChannelTraits& traits, bool muted);
// The mute button shows its disabled artwork in every state.
void ShowDisabledImages(ChannelControls& controls, const ChannelTraits& traits);
// The slider takes the sounding colour, or grey when muted.
void ColourSlider(ChannelControls& controls, bool muted);
// Slider enabled and coloured while the channel sounds, grey and disabled while muted.
void FollowMute(ChannelControls& controls, bool muted);
// The program sets the slider's position; the slider keeps it within its range.
void SetPosition(ChannelControls& controls, const ChannelTraits& traits, int position);
// Grey, disabled sliders, disabled mute buttons and "Set as default".
void DisableAllAudioControls(MixerView& view);

}  // namespace mixer
