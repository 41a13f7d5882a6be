#pragma once

#include <atomic>
#include <cstdint>
#include <stop_token>

namespace platform {

// Every fixed wait of the programs goes through a Clock, so that tests run in virtual time. A
// wait may be given a stop token: a stop requested on it ends the wait at once, which is how a
// thread's owner cuts its waits short when it ends the thread.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; only differences are meaningful.
  virtual uint64_t NowMs() const = 0;
  // Blocks the calling thread for `ms` milliseconds of this clock's time.
  void SleepMs(uint32_t ms) { Wait(ms, std::stop_token()); }
  // Blocks the calling thread for `ms` milliseconds of this clock's time, or less once a stop
  // is requested on `stop`. True when the whole time passed, false when the stop ended the
  // wait (or had been requested before it).
  bool SleepMs(uint32_t ms, const std::stop_token& stop) { return Wait(ms, stop); }

 private:
  // The one wait of a clock: both SleepMs forms end here.
  virtual bool Wait(uint32_t ms, const std::stop_token& stop) = 0;
};

// Wall-clock time: a wait really sleeps, and a stop wakes it at once.
class RealClock final : public Clock {
 public:
  uint64_t NowMs() const override;

 private:
  bool Wait(uint32_t ms, const std::stop_token& stop) override;
};

// Virtual time: a wait never blocks; it moves the clock forward and returns at once. A wait
// whose stop was requested before it returns false and leaves the time as it is. Safe to share
// between threads; each waiting thread advances the same time line.
class VirtualClock final : public Clock {
 public:
  uint64_t NowMs() const override { return now_ms_.load(); }
  void Advance(uint64_t ms) { now_ms_ += ms; }

 private:
  bool Wait(uint32_t ms, const std::stop_token& stop) override;

  std::atomic<uint64_t> now_ms_{0};
};

}  // namespace platform
