#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "mixer_core/device_ops.h"
#include "mixer_core/mixer_core.h"
#include "mixer_core/stop_waiter.h"

namespace mixer {

// Watches about once a second whether a headset, input audio or a game controller is present
// and enables or disables the matching rows. Its device reads share the mixer's device lock, so
// they never overlap the window's device work; a re-detection holds that lock and so keeps the
// monitor out. It changes the mixer's model only; the view reaches the window through the
// mixer's sink.
class MixerMonitor {
 public:
  // Statuses as last seen.
  struct Remembered {
    uint8_t headset = 0;
    uint8_t input = 0;
    uint8_t controller = 0;
  };

  // `waiter` times the cycle's waits and ends them when the program stops.
  MixerMonitor(MixerCore& core, StopWaiter& waiter) : core_(core), waiter_(waiter) {}

  // Reads the three statuses once into the remembered ones (0 where a read fails).
  void Initialize();
  // One cycle, ending with its one-second wait: first what a busy device kept the mixer from
  // doing (MixerCore::CatchUp), then the statuses, then one read of the channels (what another
  // program changed, MixerCore::ReadChannels). Returns early once a stop is requested.
  void RunCycle();

  const Remembered& remembered() const { return remembered_; }

  static constexpr int kStatusRetries = 5;
  static constexpr uint32_t kRetryWaitMs = 100;
  static constexpr uint32_t kBetweenReadsMs = 50;
  static constexpr uint32_t kCycleWaitMs = 1000;

 private:
  // One status read with the device held; false when it failed or there is no device.
  bool ReadOnce(PresenceStatus which, uint8_t& status);
  // A status read retried up to five times with a wait after each retry; the remembered value
  // when no read succeeds.
  uint8_t ReadWithRetries(PresenceStatus which, uint8_t remembered);
  void HeadsetChanged(uint8_t headset);
  void InputChanged(uint8_t input);
  void ControllerChanged(uint8_t controller);

  MixerCore& core_;
  StopWaiter& waiter_;
  Remembered remembered_;
  bool device_gone_ = false;  // the last read found no device
  bool all_read_ = true;      // every status read of this cycle was answered
};

// Runs a monitor on a thread of its own until stopped. The thread stops when its owner asks
// (Stop) or goes away: either way its stop ends the waiter's current wait, the running step
// finishes and the thread is joined, so it never outlives the monitor and waiter it uses.
class MonitorThread {
 public:
  MonitorThread(MixerMonitor& monitor, StopWaiter& waiter) : monitor_(monitor), waiter_(waiter) {}
  MonitorThread(const MonitorThread&) = delete;
  MonitorThread& operator=(const MonitorThread&) = delete;

  // Starts the thread; does nothing when it runs already or was stopped.
  void Start();
  // Stops the waiter (its current wait and every later one end at once), lets the running step
  // finish and joins the thread.
  void Stop();

 private:
  void Run(std::stop_token stop);

  MixerMonitor& monitor_;
  StopWaiter& waiter_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::jthread thread_;  // last: stopped and joined before the members it uses go
};

}  // namespace mixer
