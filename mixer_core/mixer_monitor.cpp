#include "mixer_core/mixer_monitor.h"

#include <exception>

namespace mixer {
namespace {

using audio::AudioChannel;

void DisableRow(ChannelControls& controls, AudioChannel channel) {
  controls.slider_coloured = false;
  controls.button_enabled = false;
  controls.slider_enabled = false;
  ShowDisabledImages(controls, TraitsOf(channel));
}

// Reads a channel's mute into its flag (a read that fails keeps the flag) and shows it on the
// channel's button.
void TakeDeviceMute(MixerModel& model, audio::AudioContext& audio, AudioChannel channel) {
  if (const std::optional<uint8_t> muted = ReadMute(audio, channel))
    model.Mute(channel) = FlagOf(*muted);
  ShowMuteImages(model.Controls(channel), TraitsOf(channel), model.Mute(channel) != 0);
}

}  // namespace

bool MixerMonitor::ReadOnce(PresenceStatus which, uint8_t& status) {
  bool read = false;
  const bool held = core_.WithDevice(waiter_, [&](MixerModel& model, audio::AudioContext& audio) {
    device_gone_ = !model.device_present;
    if (!device_gone_) read = ReadStatusInto(audio, which, status);
  });
  // Another program holds the device: no retries this cycle; the remembered status stands.
  if (!held) device_gone_ = true;
  return read;
}

uint8_t MixerMonitor::ReadWithRetries(PresenceStatus which, uint8_t remembered) {
  uint8_t status = remembered;
  bool read = ReadOnce(which, status);
  for (int retry = 0; !read && !device_gone_ && retry < kStatusRetries; ++retry) {
    read = ReadOnce(which, status);
    if (!waiter_.Wait(kRetryWaitMs)) break;
  }
  if (!read) all_read_ = false;
  return read ? status : remembered;
}

void MixerMonitor::Initialize() {
  ReadOnce(PresenceStatus::kHeadset, remembered_.headset);
  ReadOnce(PresenceStatus::kInput, remembered_.input);
  ReadOnce(PresenceStatus::kController, remembered_.controller);
}

void MixerMonitor::RunCycle() {
  core_.CatchUp(waiter_);
  bool present = false;
  core_.WithDevice(waiter_, [&](MixerModel& model, audio::AudioContext&) {
    present = model.device_present;
    if (present) return;
    for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic}) {
      model.Controls(channel).button_enabled = false;
      model.Controls(channel).slider_enabled = false;
    }
  });
  if (!present) {
    waiter_.Wait(kCycleWaitMs);
    return;
  }

  all_read_ = true;
  const uint8_t headset = ReadWithRetries(PresenceStatus::kHeadset, remembered_.headset);
  if (!waiter_.Wait(kBetweenReadsMs)) return;
  const uint8_t input = ReadWithRetries(PresenceStatus::kInput, remembered_.input);
  if (waiter_.StopRequested()) return;

  if (headset != remembered_.headset) HeadsetChanged(headset);
  if (input != remembered_.input) {
    InputChanged(input);
  } else if (input == 0) {
    const uint8_t controller = ReadWithRetries(PresenceStatus::kController, remembered_.controller);
    if (controller != remembered_.controller) ControllerChanged(controller);
  }
  // Changes another program made to the channels show within this cycle; a device that did not
  // answer the statuses is not asked more.
  if (waiter_.StopRequested()) return;
  if (all_read_) core_.ReadChannels(waiter_);
  waiter_.Wait(kCycleWaitMs);
}

void MixerMonitor::HeadsetChanged(uint8_t headset) {
  core_.WithDevice(waiter_, [&](MixerModel& model, audio::AudioContext& audio) {
    if (!model.device_present) return;
    for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic})
      TakeDeviceMute(model, audio, channel);
    for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic}) {
      ChannelControls& controls = model.Controls(channel);
      if (headset != 0) {
        controls.button_enabled = true;
        FollowMute(controls, model.Mute(channel) != 0);
      } else {
        DisableRow(controls, channel);
      }
    }
  });
  remembered_.headset = headset;
}

void MixerMonitor::InputChanged(uint8_t input) {
  core_.WithDevice(waiter_, [&](MixerModel& model, audio::AudioContext& audio) {
    if (!model.device_present) return;
    TakeDeviceMute(model, audio, AudioChannel::kInput);
    if (input != 0) {
      model.Controls(AudioChannel::kInput).button_enabled = true;
      FollowMute(model.Controls(AudioChannel::kInput), model.Mute(AudioChannel::kInput) != 0);
    }
  });
  remembered_.input = input;
  if (input != 0) return;
  // Without input audio the row stays for a game controller.
  const uint8_t controller = ReadWithRetries(PresenceStatus::kController, remembered_.controller);
  if (controller != 0) return;
  core_.WithDevice(waiter_, [](MixerModel& model, audio::AudioContext&) {
    if (model.device_present)
      DisableRow(model.Controls(AudioChannel::kInput), AudioChannel::kInput);
  });
}

void MixerMonitor::ControllerChanged(uint8_t controller) {
  remembered_.controller = controller;
  core_.WithDevice(waiter_, [&](MixerModel& model, audio::AudioContext& audio) {
    if (!model.device_present) return;
    ChannelControls& input = model.Controls(AudioChannel::kInput);
    if (controller == 0) {
      DisableRow(input, AudioChannel::kInput);
      return;
    }
    TakeDeviceMute(model, audio, AudioChannel::kInput);
    input.button_enabled = true;
    FollowMute(input, model.Mute(AudioChannel::kInput) != 0);
  });
}

void MonitorThread::Start() {
  std::lock_guard lock(mutex_);
  if (stopped_ || thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void MonitorThread::Stop() {
  std::jthread thread;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    thread = std::move(thread_);
  }
  waiter_.RequestStop();
  // `thread` goes out of scope here: its stop is requested and it is joined.
}

void MonitorThread::Run(std::stop_token stop) {
  // The thread's stop (its owner's Stop, or the owner going away) ends the waiter's waits too.
  const std::stop_callback stop_waits(stop, [this] { waiter_.RequestStop(); });
  try {
    monitor_.Initialize();
  } catch (const std::exception&) {
    // The remembered statuses stay 0; the cycles find the real ones.
  }
  while (!stop.stop_requested() && !waiter_.StopRequested()) {
    try {
      monitor_.RunCycle();
    } catch (const std::exception&) {
      // A cycle that failed ends; the next one comes after the usual second.
      waiter_.Wait(MixerMonitor::kCycleWaitMs);
    }
  }
}

}  // namespace mixer
