// The updater's worker slot: one worker at a time, and a worker that hands over to the next one
// runs it on its own thread.
#include "firmware/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(WorkerThread, AHandOverRunsOnTheWorkersOwnThread) {
  // Many rounds, so that a hand-over often starts while the owner is still storing the thread
  // (the thread-sanitizer build reports any unsynchronised access).
  for (int round = 0; round < 200; ++round) {
    firmware::WorkerThread worker;
    std::thread::id first_id;
    std::thread::id second_id;
    bool second_started = false;
    ASSERT_TRUE(worker.Start([&] {
      first_id = std::this_thread::get_id();
      second_started = worker.Start([&] { second_id = std::this_thread::get_id(); });
    }));
    worker.Join();
    EXPECT_TRUE(second_started);
    EXPECT_EQ(first_id, second_id);
    EXPECT_NE(first_id, std::this_thread::get_id());
    EXPECT_FALSE(worker.Running());
    EXPECT_FALSE(worker.OnWorkerThread());
  }
}

TEST(WorkerThread, ASecondStartWhileAWorkerRunsIsRefused) {
  firmware::WorkerThread worker;
  std::atomic<bool> release{false};
  ASSERT_TRUE(worker.Start([&] {
    while (!release.load()) std::this_thread::yield();
  }));
  EXPECT_FALSE(worker.Start([] {}));
  release = true;
  worker.Join();
  EXPECT_TRUE(worker.Start([] {}));
  worker.Join();
}

}  // namespace
