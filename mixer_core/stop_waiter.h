#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>

#include "platform/clock.h"

namespace mixer {

// The fixed waits of a thread that the program's end must be able to cut short: the clock the
// waits run on (real time in the program, a virtual clock in tests) and the stop that ends
// them. Thread-safe: one thread waits while another requests the stop.
class StopWaiter {
 public:
  explicit StopWaiter(
      std::shared_ptr<platform::Clock> clock = std::make_shared<platform::RealClock>())
      : clock_(std::move(clock)) {}

  // Waits `ms` milliseconds; returns at once with false once a stop was requested.
  bool Wait(uint32_t ms) { return clock_->SleepMs(ms, stop_.get_token()); }
  // Ends the current wait and every later one at once.
  void RequestStop() { stop_.request_stop(); }
  bool StopRequested() const { return stop_.stop_requested(); }
  // The stop as a token, for waits of other kinds (another program's hold of the device).
  std::stop_token Token() const { return stop_.get_token(); }

 private:
  std::shared_ptr<platform::Clock> clock_;
  std::stop_source stop_;
};

}  // namespace mixer
