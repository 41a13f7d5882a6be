#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Every fixed wait of the programs goes through a Clock, so that tests run in virtual time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; only differences are meaningful.
  virtual uint64_t NowMs() const = 0;
  // Blocks the calling thread for `ms` milliseconds of this clock's time.
  virtual void SleepMs(uint32_t ms) = 0;
};

// Wall-clock time: SleepMs really sleeps.
class RealClock final : public Clock {
 public:
  uint64_t NowMs() const override;
  void SleepMs(uint32_t ms) override;
};

// Virtual time: SleepMs returns at once and moves the clock forward. Safe to share between
// threads; each sleeping thread advances the same time line.
class VirtualClock final : public Clock {
 public:
  uint64_t NowMs() const override { return now_ms_.load(); }
  void SleepMs(uint32_t ms) override { now_ms_ += ms; }
  void Advance(uint64_t ms) { now_ms_ += ms; }

 private:
  std::atomic<uint64_t> now_ms_{0};
};

}  // namespace platform
