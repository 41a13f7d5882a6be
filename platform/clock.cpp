#include "platform/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

uint64_t RealClock::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool RealClock::Wait(uint32_t ms, const std::stop_token& stop) {
  const auto duration = std::chrono::milliseconds(ms);
  if (!stop.stop_possible()) {
    std::this_thread::sleep_for(duration);
    return true;
  }
  // Nothing but the stop ever wakes this wait early: the condition variable registers a
  // callback on `stop` for as long as it waits, so a stop requested from any thread (also one
  // requested just before the wait) ends it at once.
  std::mutex mutex;
  std::condition_variable_any stop_wake;
  std::unique_lock lock(mutex);
  stop_wake.wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

bool VirtualClock::Wait(uint32_t ms, const std::stop_token& stop) {
  if (stop.stop_requested()) return false;
  now_ms_ += ms;
  return !stop.stop_requested();
}

}  // namespace platform
