#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/clock.h"

namespace devsim {

// The slow mode of a simulated chip: its answers come after the library adapter's time limits.
// Either every answer is held until the test releases it (deterministic: the caller's timed
// wait runs out while the answer is still pending), or every answer is delayed by a time on a
// clock (for demonstrations with real time). Thread-safe.
class SlowAnswers {
 public:
  // Holds every answer from now on until Release().
  void Hold();
  // Lets the held answers and every later one through.
  void Release();
  // Delays every answer by `delay_ms` of `clock` (0 switches the delay off).
  void SetDelay(std::shared_ptr<platform::Clock> clock, uint32_t delay_ms);

  // True while answers are held or delayed.
  bool Active() const;
  // True while answers are held.
  bool Holding() const;
  // Number of answers waiting to be released right now.
  int Waiting() const;

  // Called by a device before it answers: waits while answers are held, then for the delay.
  void Pass();

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool holding_ = false;
  int waiting_ = 0;
  std::shared_ptr<platform::Clock> clock_;
  uint32_t delay_ms_ = 0;
};

}  // namespace devsim
