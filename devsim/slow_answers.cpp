/*
 * Makes threads that call Pass() wait on a condition variable while answers are held, then sleep
 * for the configured delay. The other methods change or read that state under the same mutex.
 */
#include "devsim/slow_answers.h"

namespace devsim {

void SlowAnswers::Hold() {
  std::lock_guard lock(mutex_);
  holding_ = true;
}

void SlowAnswers::Release() {
  {
    std::lock_guard lock(mutex_);
    holding_ = false;
  }
  released_.notify_all();
}

void SlowAnswers::SetDelay(std::shared_ptr<platform::Clock> clock, uint32_t delay_ms) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(clock);
  delay_ms_ = delay_ms;
}

bool SlowAnswers::Active() const {
  std::lock_guard lock(mutex_);
  return holding_ || (clock_ != nullptr && delay_ms_ != 0);
}

bool SlowAnswers::Holding() const {
  std::lock_guard lock(mutex_);
  return holding_;
}

int SlowAnswers::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

void SlowAnswers::Pass() {
  std::shared_ptr<platform::Clock> clock;
  uint32_t delay_ms = 0;
  {
    std::unique_lock lock(mutex_);
    ++waiting_;
    released_.wait(lock, [this] { return !holding_; });
    --waiting_;
    clock = clock_;
    delay_ms = delay_ms_;
  }
  // Sleeps outside the lock, on a copy of the clock, so other threads can still change the
  // settings meanwhile.
  if (clock && delay_ms != 0) clock->SleepMs(delay_ms);
}

}  // namespace devsim
