#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "audio/audio_types.h"
#include "mixer_core/device_queue.h"
#include "mixer_core/mixer_core.h"

namespace mixer {

// What the user does in the mixer window, as the window reports it. Each call returns at once.
class MixerActions {
 public:
  virtual ~MixerActions() = default;
  // The user put a slider at `position`: a step, a page, an end, the thumb's release or a value
  // set through the accessibility interface. `move` numbers the slider's moves from 1 up; the
  // views say how many of them were handled (ChannelControls::moves_handled).
  virtual void SliderMoved(audio::AudioChannel channel, int position, uint32_t move) = 0;
  virtual void MuteButton(audio::AudioChannel channel) = 0;
  virtual void MuteCheckBox(audio::AudioChannel channel, int check_state) = 0;
  virtual void RecordDisable(int check_state) = 0;
  virtual void LightingDefault() = 0;
  virtual void LightingGlowLink() = 0;
  virtual void SetAsDefault() = 0;
};

// Hands every action to the mixer's logic on the device thread. A burst of moves of one slider
// sends only the latest position. The logic is told what waits in the queue, so that its
// monitor's channel reads never overwrite what the user has just done.
class QueuedMixerActions final : public MixerActions {
 public:
  QueuedMixerActions(DeviceQueue& queue, MixerCore& core) : queue_(queue), core_(core) {}

  void SliderMoved(audio::AudioChannel channel, int position, uint32_t move) override {
    core_.NoteQueuedMove(channel, move);
    queue_.PostReplacing(ChannelIndex(channel), [this, channel, position, move] {
      core_.OnSliderMoved(channel, position, move);
    });
  }
  void MuteButton(audio::AudioChannel channel) override {
    Post([this, channel] { core_.OnMuteButton(channel); });
  }
  void MuteCheckBox(audio::AudioChannel channel, int check_state) override {
    Post([this, channel, check_state] { core_.OnMuteCheckBox(channel, check_state); });
  }
  void RecordDisable(int check_state) override {
    Post([this, check_state] { core_.OnRecordDisable(check_state); });
  }
  void LightingDefault() override {
    Post([this] { core_.OnLightingDefault(); });
  }
  void LightingGlowLink() override {
    Post([this] { core_.OnLightingGlowLink(); });
  }
  void SetAsDefault() override {
    Post([this] { core_.SetAsDefault(); });
  }

 private:
  // Queues `action`, counted as queued until it starts.
  void Post(std::function<void()> action) {
    core_.NoteQueuedAction();
    queue_.Post([this, action = std::move(action)] {
      core_.ActionDequeued();
      action();
    });
  }

  DeviceQueue& queue_;
  MixerCore& core_;
};

}  // namespace mixer
