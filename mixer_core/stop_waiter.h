#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/clock.h"

namespace mixer {

// The fixed waits of a worker thread that the program's end must be able to cut short.
class StopWaiter {
 public:
  virtual ~StopWaiter() = default;
  // Waits `ms` milliseconds; returns at once with false once a stop was requested.
  virtual bool Wait(uint32_t ms) = 0;
  // Ends the current wait and every later one at once.
  virtual void RequestStop() = 0;
  virtual bool StopRequested() const = 0;
};

// Real time: a wait on a condition variable that a stop wakes.
class RealStopWaiter final : public StopWaiter {
 public:
  bool Wait(uint32_t ms) override;
  void RequestStop() override;
  bool StopRequested() const override;

 private:
  mutable std::mutex mutex_;
  std::condition_variable stop_changed_;
  bool stop_ = false;
};

// The time of a Clock (a virtual clock in tests: every wait passes at once and moves it on).
class ClockStopWaiter final : public StopWaiter {
 public:
  explicit ClockStopWaiter(std::shared_ptr<platform::Clock> clock) : clock_(std::move(clock)) {}
  bool Wait(uint32_t ms) override;
  void RequestStop() override { stop_ = true; }
  bool StopRequested() const override { return stop_; }

 private:
  std::shared_ptr<platform::Clock> clock_;
  std::atomic<bool> stop_{false};
};

}  // namespace mixer
