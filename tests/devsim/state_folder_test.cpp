// The device lock and the rules of the simulated device's state folder: one holder at a time,
// waits that end, files read only when they are regular files, writes that replace a file whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "devsim/sim_state_files.h"
#include "platform/clock.h"
#include "platform/device_lock.h"
#include "platform/lock_file.h"

namespace {

// Virtual time that tells the test of every pause (counted from 1) before it passes, so the
// test can change the world or request a stop in the middle of a wait.
class HookedClock final : public platform::Clock {
 public:
  explicit HookedClock(std::function<void(int pauses)> hook) : hook_(std::move(hook)) {}
  uint64_t NowMs() const override { return now_ms_; }

 private:
  bool Wait(uint32_t ms, const std::stop_token& stop) override {
    hook_(++pauses_);
    if (stop.stop_requested()) return false;
    now_ms_ += ms;
    return true;
  }

  std::function<void(int)> hook_;
  int pauses_ = 0;
  uint64_t now_ms_ = 0;
};

namespace fs = std::filesystem;

class StateFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/state_folder_test_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    folder = made;
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  std::string folder;
};

TEST_F(StateFolder, OneHolderAtATimeAndAWaitThatEnds) {
  platform::DeviceLock first;
  std::string error;
  ASSERT_EQ(first.LockStateFolder(folder, {}, error), platform::DeviceLockStatus::kHeld) << error;

  platform::DeviceLock second;
  EXPECT_EQ(second.LockStateFolder(folder, {}, error), platform::DeviceLockStatus::kBusy);
  EXPECT_EQ(second.Holder().pid, ::getpid());
  EXPECT_NE(platform::DeviceBusyText("the device", second.Holder()).find("--wait"),
            std::string::npos);

  // A wait polls on its clock until a stop is requested on its token; the stop ends the pause
  // it comes in at once.
  std::stop_source stop;
  HookedClock clock([&](int pauses) {
    if (pauses == 4) stop.request_stop();
  });
  platform::DeviceLockWait wait{true, 200, &clock, stop.get_token()};
  EXPECT_EQ(second.LockStateFolder(folder, wait, error), platform::DeviceLockStatus::kStopped);
  EXPECT_EQ(clock.NowMs(), 600u);
  EXPECT_EQ(second.LockStateFolder(folder, wait, error), platform::DeviceLockStatus::kStopped)
      << "a stop requested before the wait ends it before its first pause";
  EXPECT_EQ(clock.NowMs(), 600u);
  wait.stop = {};

  first.Release();
  EXPECT_EQ(second.LockStateFolder(folder, wait, error), platform::DeviceLockStatus::kHeld);
  EXPECT_TRUE(second.Held());
}

// A window's short hold (a monitor cycle, one slider send) is waited for about a second by a
// program that does not ask to wait; a long one (an update) is refused at once. Either way the
// refused program learns who holds the device.
TEST_F(StateFolder, ShortHoldsAreWaitedForAndLongOnesRefusedAtOnce) {
  struct Case {
    platform::LockHolder holder;
    bool freed_meanwhile;
    bool record_empty;  // read while the holder has not written its record yet
    platform::DeviceLockStatus expected;
    uint64_t waited_at_most_ms;
    const char* text;
  };
  using platform::DeviceLockStatus;
  const Case cases[] = {
      {{0, "burnbox", true}, false, false, DeviceLockStatus::kBusy, 0, "in use by burnbox ("},
      {{0, "tonebox", false}, false, false, DeviceLockStatus::kBusy, 1000, "in use by tonebox ("},
      {{0, "tonebox", false}, true, false, DeviceLockStatus::kHeld, 1000, nullptr},
      {{0, "burnbox", true}, true, true, DeviceLockStatus::kHeld, 1000, nullptr},
  };

  for (const Case& c : cases) {
    platform::DeviceLock first;
    std::string error;
    ASSERT_EQ(first.LockStateFolder(folder, {}, error, c.holder),
              platform::DeviceLockStatus::kHeld);
    if (c.record_empty) std::ofstream(folder + "/.lock", std::ios::trunc);
    HookedClock clock([&](int pauses) {
      if (pauses == 3 && c.freed_meanwhile) first.Release();
    });
    platform::DeviceLockWait no_wait;
    no_wait.clock = &clock;
    platform::DeviceLock second;
    EXPECT_EQ(second.LockStateFolder(folder, no_wait, error), c.expected) << c.holder.program;
    EXPECT_LE(clock.NowMs(), c.waited_at_most_ms);
    if (c.text != nullptr) {
      EXPECT_EQ(second.Holder().pid, ::getpid());
      const std::string text = platform::DeviceBusyText("the device", second.Holder());
      const std::string expected = c.text + ("process " + std::to_string(::getpid()) + ")");
      EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
  }
}

TEST_F(StateFolder, ALockFileThatIsNotARegularFileIsRefused) {
  ASSERT_EQ(::mkfifo((folder + "/.lock").c_str(), 0600), 0);
  platform::DeviceLock lock;
  std::string error;
  EXPECT_EQ(lock.LockStateFolder(folder, {}, error), platform::DeviceLockStatus::kFailed);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  fs::remove(folder + "/.lock");
  const std::string elsewhere = folder + "/elsewhere.lock";  // the link's target, not made
  fs::create_symlink(elsewhere, folder + "/.lock");
  EXPECT_EQ(lock.LockStateFolder(folder, {}, error), platform::DeviceLockStatus::kFailed);
  EXPECT_FALSE(fs::exists(elsewhere));
}

// A device node of this test's own: the far side of a new pseudo-terminal.
std::string OwnDeviceNode(int& fd) {
  fd = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (fd < 0 || ::grantpt(fd) != 0 || ::unlockpt(fd) != 0) return "";
  const char* name = ::ptsname(fd);
  return name != nullptr ? name : "";
}

TEST_F(StateFolder, NodesAreLockedAllOrNone) {
  int first_fd = -1;
  int second_fd = -1;
  const std::string first_node = OwnDeviceNode(first_fd);
  const std::string second_node = OwnDeviceNode(second_fd);
  ASSERT_FALSE(first_node.empty());
  ASSERT_FALSE(second_node.empty());
  platform::DeviceLock lock;
  std::string error;
  EXPECT_EQ(lock.LockNodes({}, {}, error), platform::DeviceLockStatus::kHeld);
  EXPECT_EQ(lock.LockNodes({first_node}, {}, error), platform::DeviceLockStatus::kHeld) << error;
  platform::DeviceLock other;
  // Nodes record no holder: a busy one is tried for about a second before it is refused.
  platform::VirtualClock clock;
  platform::DeviceLockWait grace;
  grace.clock = &clock;
  EXPECT_EQ(other.LockNodes({second_node, first_node}, grace, error),
            platform::DeviceLockStatus::kBusy);
  EXPECT_GE(clock.NowMs(), 1000u);
  EXPECT_FALSE(other.Held());
  platform::DeviceLock third;
  EXPECT_EQ(third.LockNodes({second_node}, {}, error), platform::DeviceLockStatus::kHeld)
      << "none kept";
  EXPECT_EQ(lock.LockNodes({folder}, {}, error), platform::DeviceLockStatus::kFailed);
  EXPECT_NE(error.find("not a device node"), std::string::npos) << error;
  ::close(first_fd);
  ::close(second_fd);
}

TEST_F(StateFolder, StateFilesAreReadOnlyWhenTheyAreRegularFiles) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_EQ(devsim::ReadStateFile(folder + "/missing", 100, bytes, error),
            devsim::StateFileStatus::kMissing);
  ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
  EXPECT_EQ(devsim::ReadStateFile(folder + "/fifo", 100, bytes, error),
            devsim::StateFileStatus::kBad);
  EXPECT_NE(error.find("not a regular file"), std::string::npos);
  std::ofstream(folder + "/big") << std::string(101, 'x');
  EXPECT_EQ(devsim::ReadStateFile(folder + "/big", 100, bytes, error),
            devsim::StateFileStatus::kBad);
  fs::create_symlink(folder + "/big", folder + "/link");
  EXPECT_EQ(devsim::ReadStateFile(folder + "/link", 1000, bytes, error),
            devsim::StateFileStatus::kBad);
  EXPECT_EQ(devsim::ReadStateFile(folder + "/big", 1000, bytes, error),
            devsim::StateFileStatus::kRead);
  EXPECT_EQ(bytes.size(), 101u);

  std::ofstream(folder + "/plain") << "x";
  EXPECT_FALSE(devsim::PrepareStateFolder(folder + "/plain", error));
  EXPECT_TRUE(devsim::PrepareStateFolder(folder + "/new/deeper", error));
  EXPECT_TRUE(fs::is_directory(folder + "/new/deeper"));
}

TEST_F(StateFolder, AWriteReplacesTheFileWholeAndLeavesNoTemporary) {
  const std::string path = folder + "/flash.bin";
  std::ofstream(path) << "old";
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const std::vector<uint8_t> data = {1, 2, 3, 4};
  std::string error;
  ASSERT_TRUE(devsim::WriteStateFile(path, data, error)) << error;
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the name";
  EXPECT_EQ(after.st_size, 4);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1u);

  // What a killed writer leaves is removed by the next holder of the lock; other files stay.
  std::ofstream(folder + "/.flash.bin.AbC123") << "half";
  std::ofstream(folder + "/.plugged.XyZ789") << "1";
  devsim::RemoveLeftoverTemporaries(folder, {"flash.bin"});
  EXPECT_FALSE(fs::exists(folder + "/.flash.bin.AbC123"));
  EXPECT_TRUE(fs::exists(folder + "/.plugged.XyZ789"));
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace

namespace lock_file_test {

// What the lock files of the device, the library and a single running copy are opened as: only
// a regular file, made when missing, never through a link or a FIFO planted at its path.
TEST_F(StateFolder, ALockFileIsARegularFileAndOneDescriptorHoldsIt) {
  const std::string path = folder + "/test.lock";
  struct Planted {
    const char* what;
    std::function<void()> plant;
    std::string why;  // empty: the file opens
  };
  const std::vector<Planted> cases = {
      {"nothing", [] {}, ""},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       path + ": not a regular file"},
      {"a link", [&] { ASSERT_EQ(::symlink((folder + "/elsewhere").c_str(), path.c_str()), 0); },
       path + ": Too many levels of symbolic links"},
      {"a folder", [&] { fs::create_directory(path); }, path + ": not a regular file"},
  };
  for (const Planted& planted : cases) {
    fs::remove_all(path);
    planted.plant();
    for (const bool exclusively : {false, true}) {
      std::string why;
      bool existed = true;
      platform::UniqueFd fd = platform::OpenLockFile(
          path, {.create_mode = 0640, .create_exclusively = exclusively}, why, &existed);
      EXPECT_EQ(why, planted.why) << planted.what;
      EXPECT_EQ(fd.valid(), planted.why.empty()) << planted.what;
      EXPECT_FALSE(fs::exists(folder + "/elsewhere")) << planted.what << ": the link was followed";
      if (!fd.valid()) continue;
      EXPECT_EQ(existed, exclusively) << "the first open makes the file, the second finds it";
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0640u);
      EXPECT_EQ(platform::TryLockFile(fd.get()), platform::LockAttempt::kTaken);
      platform::UniqueFd other = platform::OpenLockFile(path, {}, why);
      ASSERT_TRUE(other.valid()) << why;
      EXPECT_EQ(platform::TryLockFile(other.get()), platform::LockAttempt::kBusy);
      fd.Reset();
      EXPECT_EQ(platform::TryLockFile(other.get()), platform::LockAttempt::kTaken);
    }
  }
}

}  // namespace lock_file_test
