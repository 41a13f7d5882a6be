// The library lock: threads of one program and separate processes never hold it together;
// waits are bounded in clock time; a holder that dies leaves it free.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "tests/support/vendorlib_fixture.h"
#include "vendorlib/library_lock.h"

namespace {

using testing_support::TempDir;
using vendorlib::LibraryLock;

// Each call makes a new lock object with its own virtual clock, so two results for one directory
// have only that directory in common.
LibraryLock MakeLock(const TempDir& dir) {
  return LibraryLock(dir.path(), std::make_shared<platform::VirtualClock>());
}

// Runs `child` in a forked process and returns its exit status (the child's own result).
int RunInChild(const std::function<int()>& child) {
  const pid_t pid = ::fork();
  // _exit skips destructors and exit handlers, so the child never runs the cleanup of objects it
  // inherited, such as the test's TempDir.
  if (pid == 0) ::_exit(child());
  int status = 0;
  // -1 stands for a failed fork, a failed wait or a child ended by a signal; it lies outside the 0
  // to 255 of a real exit status.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(LibraryLockThreads, AWaiterGivesUpAfterItsTimeAndGetsTheLockOnceFree) {
  TempDir dir;
  auto clock = std::make_shared<platform::VirtualClock>();
  LibraryLock lock(dir.path(), clock);
  std::promise<void> holding;
  std::promise<void> may_release;
  std::thread holder([&] {
    // The Hold outlives the temporary lock it came from, which is destroyed at the end of this
    // statement.
    LibraryLock::Hold hold = MakeLock(dir).Acquire(0);
    holding.set_value();
    may_release.get_future().wait();
  });
  // Without this wait the main thread could ask first and get the lock.
  holding.get_future().wait();
  const uint64_t before = clock->NowMs();
  EXPECT_FALSE(lock.Acquire(1000));
  // Time is read from the clock given to this lock: the waiter has to use up its 1000 ms and may
  // overrun by less than 100.
  EXPECT_GE(clock->NowMs() - before, 1000u);
  EXPECT_LT(clock->NowMs() - before, 1100u);
  may_release.set_value();
  // The Hold goes away when the thread function ends, so a try without waiting is sure to find the
  // lock free only after the join.
  holder.join();
  EXPECT_TRUE(lock.Acquire(0));
}

TEST(LibraryLockThreads, TwoThreadsNeverHoldItTogether) {
  TempDir dir;
  std::atomic<int> counter{0};
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  auto work = [&] {
    LibraryLock lock = MakeLock(dir);
    for (int i = 0; i < 300; ++i) {
      LibraryLock::Hold hold = lock.Acquire(UINT32_MAX);  // the other thread always lets go
      if (!hold) return;
      if (inside.fetch_add(1) != 0) overlapped = true;
      // Load and store are split so that an overlap loses an update: both threads see 5, both
      // store 6, and the total ends below 600.
      const int seen = counter.load(std::memory_order_relaxed);
      std::this_thread::yield();
      counter.store(seen + 1, std::memory_order_relaxed);
      // Has to come before the Hold is destroyed at the end of the iteration, or the next holder
      // could still find 1 here and report a false overlap.
      inside.fetch_sub(1);
    }
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_FALSE(overlapped);
  EXPECT_EQ(counter.load(), 600);
}

TEST(LibraryLockProcesses, AnotherProcessWaitsWhileOneHoldsIt) {
  TempDir dir;
  LibraryLock lock = MakeLock(dir);
  LibraryLock::Hold hold = lock.Acquire(0);
  ASSERT_TRUE(hold);
  EXPECT_EQ(RunInChild([&] { return MakeLock(dir).Acquire(1000) ? 1 : 0; }), 0);
  hold.Release();
  EXPECT_EQ(RunInChild([&] { return MakeLock(dir).Acquire(1000) ? 1 : 0; }), 1);
}

TEST(LibraryLockProcesses, AHolderThatDiesLeavesItFree) {
  TempDir dir;
  EXPECT_EQ(RunInChild([&] {
              // Status 7 proves that the child had the lock when it ended; 0 would mean it never
              // got it.
              LibraryLock::Hold hold = MakeLock(dir).Acquire(0);
              ::_exit(hold ? 7 : 0);  // no release, no destructors
              return 0;
            }),
            7);
  EXPECT_TRUE(MakeLock(dir).Acquire(0));
}

TEST(LibraryLockProcesses, TwoProcessesNeverInterleave) {
  TempDir dir;
  const std::string counter_path = dir.path() + "/counter";
  // Opened before the fork, so both processes work on the same open file; pread and pwrite carry
  // their own offset and leave the shared position alone.
  const int fd = ::open(counter_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const int zero = 0;
  ASSERT_EQ(::pwrite(fd, &zero, sizeof zero, 0), static_cast<ssize_t>(sizeof zero));
  // Read, yield, write back plus one: a lost update shows whenever two holders overlap.
  auto increments = [&](int times) {
    // Made after the fork, so neither process works with a lock object inherited from the other.
    LibraryLock lock = MakeLock(dir);
    for (int i = 0; i < times; ++i) {
      LibraryLock::Hold hold = lock.Acquire(UINT32_MAX);
      if (!hold) return 1;
      int value = 0;
      if (::pread(fd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) return 1;
      sched_yield();
      ++value;
      if (::pwrite(fd, &value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) return 1;
    }
    return 0;
  };
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(increments(300));
  const int parent_result = increments(300);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(parent_result, 0);
  int total = 0;
  ASSERT_EQ(::pread(fd, &total, sizeof total, 0), static_cast<ssize_t>(sizeof total));
  EXPECT_EQ(total, 600);
  ::close(fd);
}

TEST(LibraryLockFile, ASymbolicLinkOrAnotherKindOfFileIsNeverUsed) {
  TempDir dir;
  LibraryLock lock = MakeLock(dir);
  const std::string target = dir.path() + "/elsewhere";
  // symlink fails if the path exists, so this also relies on the lock not creating its file before
  // the first Acquire.
  ASSERT_EQ(::symlink(target.c_str(), lock.Path().c_str()), 0);
  EXPECT_FALSE(lock.Acquire(0));
  EXPECT_NE(::access(target.c_str(), F_OK), 0);  // nothing was created through the link
  ::unlink(lock.Path().c_str());
  ASSERT_EQ(::mkfifo(lock.Path().c_str(), 0600), 0);
  EXPECT_FALSE(lock.Acquire(0));
}

TEST(LibraryLockFile, TheFileNameComesFromTheLockName) {
  EXPECT_EQ(vendorlib::LockFileName(vendorlib::kLibraryLockName),
            "VideoClass_HidClass_Library.lock");
  TempDir dir;
  EXPECT_EQ(MakeLock(dir).Path(), dir.path() + "/VideoClass_HidClass_Library.lock");
}

}  // namespace
