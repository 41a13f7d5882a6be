#include "platform/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Takes every lock without waiting; on a busy one gives back those taken. EWOULDBLOCK: busy.
int TryLockAll(const std::vector<UniqueFd>& fds) {
  for (size_t i = 0; i < fds.size(); ++i) {
    if (::flock(fds[i].get(), LOCK_EX | LOCK_NB) == 0) continue;
    const int error = errno;
    for (size_t j = 0; j < i; ++j) ::flock(fds[j].get(), LOCK_UN);
    return error == EINTR ? EWOULDBLOCK : error;
  }
  return 0;
}

long ReadHolder(int fd) {
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

void WriteHolder(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
  }
}

}  // namespace

DeviceLockStatus DeviceLock::Acquire(std::vector<UniqueFd>& fds, const DeviceLockWait& wait,
                                     std::string& error) {
  RealClock real_clock;
  Clock& clock = wait.clock != nullptr ? *wait.clock : real_clock;
  for (;;) {
    const int result = TryLockAll(fds);
    if (result == 0) {
      fds_ = std::move(fds);
      return DeviceLockStatus::kHeld;
    }
    if (result != EWOULDBLOCK) {
      error = std::string("cannot be locked: ") + std::strerror(result);
      return DeviceLockStatus::kFailed;
    }
    if (!wait.wait) return DeviceLockStatus::kBusy;
    if (wait.stop && wait.stop()) return DeviceLockStatus::kStopped;
    clock.SleepMs(std::clamp<uint32_t>(wait.poll_interval_ms, 1, 1000));
  }
}

DeviceLockStatus DeviceLock::LockNodes(const std::vector<std::string>& nodes,
                                       const DeviceLockWait& wait, std::string& error) {
  Release();
  std::vector<std::string> sorted = nodes;  // one order for every program: no deadlock
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<UniqueFd> fds;
  for (const std::string& node : sorted) {
    UniqueFd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // A node this user may not open (or that went away) is one the program cannot talk to
    // either; the run then fails on it with its own, clearer message.
    if (!fd.valid() && (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ENXIO))
      continue;
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
      error = node + ": " + std::strerror(errno);
      return DeviceLockStatus::kFailed;
    }
    if (!S_ISCHR(info.st_mode)) {
      error = node + ": not a device node";
      return DeviceLockStatus::kFailed;
    }
    fds.push_back(std::move(fd));
  }
  std::string why;
  const DeviceLockStatus status = Acquire(fds, wait, why);
  if (status == DeviceLockStatus::kFailed) error = "the device " + why;
  return status;
}

DeviceLockStatus DeviceLock::LockStateFolder(const std::string& folder, const DeviceLockWait& wait,
                                             std::string& error) {
  Release();
  const std::string path = folder + "/" + kStateFolderLockName;
  // Non-blocking and without following links: a FIFO or link planted there must neither hang
  // the program nor redirect the file it creates.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
    error = path + ": " + std::strerror(errno);
    return DeviceLockStatus::kFailed;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
    return DeviceLockStatus::kFailed;
  }
  const int raw = fd.get();
  std::vector<UniqueFd> fds;
  fds.push_back(std::move(fd));
  std::string why;
  const DeviceLockStatus status = Acquire(fds, wait, why);
  if (status == DeviceLockStatus::kHeld) {
    WriteHolder(raw);  // the descriptor now lives in fds_
  } else if (status == DeviceLockStatus::kBusy) {
    holder_ = ReadHolder(raw);  // still open in `fds`
  } else if (status == DeviceLockStatus::kFailed) {
    error = path + ": " + why;
  }
  return status;
}

void DeviceLock::Release() {
  fds_.clear();
  holder_ = 0;
}

std::string DeviceBusyText(const std::string& what, long holder) {
  std::string text = what + " is in use by another program";
  if (holder > 0) text += " (process " + std::to_string(holder) + ")";
  return text + "; try again when it has finished, or use --wait to wait for it";
}

}  // namespace platform
