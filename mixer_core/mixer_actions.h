#pragma once

#include "audio/audio_types.h"
#include "mixer_core/device_queue.h"
#include "mixer_core/mixer_core.h"

namespace mixer {

// What the user does in the mixer window, as the window reports it. Each call returns at once.
class MixerActions {
 public:
  virtual ~MixerActions() = default;
  // A slider stopped at `position` after a step, a page or the thumb's release.
  virtual void SliderMoved(audio::AudioChannel channel, int position) = 0;
  virtual void MuteButton(audio::AudioChannel channel) = 0;
  virtual void MuteCheckBox(audio::AudioChannel channel, int check_state) = 0;
  virtual void RecordDisable(int check_state) = 0;
  virtual void LightingDefault() = 0;
  virtual void LightingGlowLink() = 0;
  virtual void SetAsDefault() = 0;
};

// Hands every action to the mixer's logic on the device thread. A burst of moves of one slider
// sends only the latest position.
class QueuedMixerActions final : public MixerActions {
 public:
  QueuedMixerActions(DeviceQueue& queue, MixerCore& core) : queue_(queue), core_(core) {}

  void SliderMoved(audio::AudioChannel channel, int position) override {
    queue_.PostReplacing(ChannelIndex(channel),
                         [this, channel, position] { core_.OnSliderMoved(channel, position); });
  }
  void MuteButton(audio::AudioChannel channel) override {
    queue_.Post([this, channel] { core_.OnMuteButton(channel); });
  }
  void MuteCheckBox(audio::AudioChannel channel, int check_state) override {
    queue_.Post([this, channel, check_state] { core_.OnMuteCheckBox(channel, check_state); });
  }
  void RecordDisable(int check_state) override {
    queue_.Post([this, check_state] { core_.OnRecordDisable(check_state); });
  }
  void LightingDefault() override {
    queue_.Post([this] { core_.OnLightingDefault(); });
  }
  void LightingGlowLink() override {
    queue_.Post([this] { core_.OnLightingGlowLink(); });
  }
  void SetAsDefault() override {
    queue_.Post([this] { core_.SetAsDefault(); });
  }

 private:
  DeviceQueue& queue_;
  MixerCore& core_;
};

}  // namespace mixer
