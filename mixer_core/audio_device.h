#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "audio/audio_context.h"
#include "audio/audio_detect.h"
#include "platform/device_session.h"

namespace mixer {

// What the mixer's device needs besides its session.
struct AudioDeviceOptions {
  // The HID identities detection tries, in order; empty: the build's own two.
  std::vector<audio::HidIdentity> identities;
  // How the library's calls wait for their workers; null: in real time.
  std::shared_ptr<vendorlib::WorkerWaiter> waiter;
  // Where the audio layer's traces go; null: nowhere.
  std::shared_ptr<platform::DebugSink> trace_sink;
  // The name the device lock records for another program that finds the device busy.
  std::string program = "tonebox";
  // Wait for the device while another program holds it, however long (until the stop),
  // instead of finding it busy.
  bool wait = false;
};

// The capture device the mixer works on, reached through the program's device session (the
// real machine or the simulated device), and the audio layer on it. Only the thread that holds
// the mixer's device mutex calls these, and device work happens only between Take and Give.
class AudioDevice {
 public:
  AudioDevice(platform::DeviceSession& session, AudioDeviceOptions options = {});
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  audio::AudioContext& Audio() { return *audio_; }
  // Looks for the device the way the mixer does (library, extension unit, then the bridge under
  // each HID identity), telling a library another program holds from a missing device.
  audio::SearchResult Detect();
  // Releases the channels of the last detection.
  void Release();

  // Takes the device for one stretch of work as a short hold: another program's short hold is
  // waited for up to about a second, a long one (an update) is refused at once (or waited for
  // with the `wait` option); `stop` ends a wait. kFailed with `error` when the device or its
  // state cannot be used.
  platform::DeviceLockStatus Take(const std::stop_token& stop, std::string& error);
  // Ends the stretch; false with `error` when what it changed could not be kept.
  bool Give(std::string& error);
  // Who held the device when Take found it busy.
  platform::LockHolder BusyHolder() const { return session_.BusyHolder(); }

 private:
  platform::DeviceSession& session_;
  AudioDeviceOptions options_;
  std::shared_ptr<platform::Clock> clock_;
  std::unique_ptr<audio::AudioContext> audio_;
};

}  // namespace mixer
