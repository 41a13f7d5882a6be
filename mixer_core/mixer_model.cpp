/*
 * Edits a view in memory only: nothing here reaches the device or the sink, so a caller can
 * combine several steps before the view is sent.
 */
#include "mixer_core/mixer_model.h"

#include <algorithm>

namespace mixer {

MixerView InitialView() {
  MixerView view;
  view.title = kWindowCaption;
  view.detecting = true;
  for (const ChannelTraits& traits : kChannelTraits) {
    ChannelControls& controls = view.Of(traits.channel);
    controls.image = traits.sounding_image;
    controls.disabled_image = 0;
  }
  return view;
}

void ShowMuteImages(ChannelControls& controls, const ChannelTraits& traits, bool muted) {
  controls.image = muted ? traits.muted_image : traits.sounding_image;
  controls.disabled_image = traits.disabled_image;
}

void ShowDisabledImages(ChannelControls& controls, const ChannelTraits& traits) {
  controls.image = traits.disabled_image;
  controls.disabled_image = traits.disabled_image;
}

// Leaves slider_enabled as it was, unlike FollowMute.
void ColourSlider(ChannelControls& controls, bool muted) {
  controls.slider_coloured = !muted;
}

void FollowMute(ChannelControls& controls, bool muted) {
  controls.slider_enabled = !muted;
  controls.slider_coloured = !muted;
}

void SetPosition(ChannelControls& controls, const ChannelTraits& traits, int position) {
  // std::clamp needs max_position to be at least 0; a position of -3 becomes 0.
  controls.position = std::clamp(position, 0, traits.max_position);
  // Grows even when the position stays the same, so a repeated setting still alters the controls.
  ++controls.position_serial;
}

// Artwork and slider positions stay as they were.
void DisableAllAudioControls(MixerView& view) {
  for (ChannelControls& controls : view.channels) {
    controls.slider_coloured = false;
    controls.slider_enabled = false;
    controls.button_enabled = false;
  }
  view.set_default_enabled = false;
}

}  // namespace mixer
