/*
 * Waits that a stop request ends early or refuses, either on a condition variable or on a supplied
 * clock.
 */
#include "mixer_core/stop_waiter.h"

#include <chrono>

namespace mixer {

bool RealStopWaiter::Wait(uint32_t ms) {
  std::unique_lock lock(mutex_);
  // The predicate catches a stop set before the wait began and sleeps on through spurious wakeups.
  stop_changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
  return !stop_;
}

void RealStopWaiter::RequestStop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stop_changed_.notify_all();
}

bool RealStopWaiter::StopRequested() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

bool ClockStopWaiter::Wait(uint32_t ms) {
  if (stop_) return false;
  clock_->SleepMs(ms);
  return !stop_;
}

}  // namespace mixer
