// The clocks' one wait: real time that a stop ends at once, and virtual time that never blocks.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>
#include <thread>

namespace {

constexpr uint32_t kHourMs = 60 * 60 * 1000;

// A stop ends an hour-long wait at once, whether the thread's owner asks for it or goes away:
// were the wait not cut short, the test would not finish.
TEST(RealClock, AStopEndsAnHourLongWaitOfAnotherThread) {
  platform::RealClock clock;
  bool slept = true;
  std::atomic<bool> started{false};
  std::jthread sleeper([&](std::stop_token stop) {
    started = true;
    slept = clock.SleepMs(kHourMs, stop);
  });
  while (!started.load()) std::this_thread::yield();
  sleeper.request_stop();
  sleeper.join();
  EXPECT_FALSE(slept);

  std::atomic<int> ended{0};
  {
    std::jthread owned([&](std::stop_token stop) {
      if (!clock.SleepMs(kHourMs, stop)) ++ended;
    });
  }  // the owner goes away: its stop ends the wait, and it joins
  EXPECT_EQ(ended.load(), 1);
}

TEST(RealClock, AWaitReturnsWhetherItsWholeTimePassed) {
  platform::RealClock clock;
  std::stop_source stopped;
  stopped.request_stop();
  std::stop_source running;
  // Stopped before it starts: returns at once, however long the wait.
  EXPECT_FALSE(clock.SleepMs(kHourMs, stopped.get_token()));
  // No stop comes: the whole time passes.
  EXPECT_TRUE(clock.SleepMs(1, running.get_token()));
  EXPECT_TRUE(clock.SleepMs(1, std::stop_token()));
}

TEST(VirtualClock, AWaitMovesTheTimeUnlessStoppedBefore) {
  struct Case {
    const char* name;
    uint32_t ms;
    bool stop_before;
    bool slept;
    uint64_t moved_ms;
  };
  const Case cases[] = {
      {"a second", 1000, false, true, 1000},
      {"an hour, in no real time", kHourMs, false, true, kHourMs},
      {"nothing", 0, false, true, 0},
      {"stopped before", 1000, true, false, 0},
  };
  for (const Case& c : cases) {
    platform::VirtualClock clock;
    clock.Advance(5);
    std::stop_source stop;
    if (c.stop_before) stop.request_stop();
    EXPECT_EQ(clock.SleepMs(c.ms, stop.get_token()), c.slept) << c.name;
    EXPECT_EQ(clock.NowMs(), 5 + c.moved_ms) << c.name;
  }
  // The wait without a stop moves the time as the one with a stop that never comes.
  platform::VirtualClock clock;
  clock.SleepMs(250);
  EXPECT_EQ(clock.NowMs(), 250u);
}

// Threads that share a virtual clock each move the one time line; a stop ends a loop of waits.
TEST(VirtualClock, ThreadsShareTheTimeLineAndAStopEndsTheirWaits) {
  platform::VirtualClock clock;
  std::atomic<int> waits{0};
  {
    std::jthread first([&](std::stop_token stop) {
      while (clock.SleepMs(10, stop)) ++waits;
    });
    std::jthread second([&](std::stop_token stop) {
      while (clock.SleepMs(10, stop)) ++waits;
    });
    while (waits.load() < 100) std::this_thread::yield();
  }  // both owners go away: the loops end and the threads are joined
  // Every wait that ended in time moved the clock; one that a stop ended may have moved it too.
  const uint64_t counted_ms = 10u * static_cast<uint64_t>(waits.load());
  EXPECT_GE(clock.NowMs(), counted_ms);
  EXPECT_LE(clock.NowMs(), counted_ms + 20);
  EXPECT_EQ(clock.NowMs() % 10, 0u);
}

}  // namespace
