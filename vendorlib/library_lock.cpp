#include "vendorlib/library_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vendorlib {
namespace {

constexpr uint32_t kPollIntervalMs = 10;
// O_NONBLOCK: opening a FIFO planted at the lock path must not block; anything but a regular
// file is refused right after the open.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// Opens the lock file, creating it when it is missing. Never follows a symbolic link and never
// takes anything but a regular file. `existed` tells whether the file was there before.
platform::UniqueFd OpenLockFile(const std::string& path, bool& existed) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    platform::UniqueFd fd(::open(path.c_str(), kOpenFlags));
    existed = fd.valid();
    if (!fd.valid() && errno == ENOENT) {
      // Creating with O_EXCL only: opening someone else's file in a sticky directory with
      // O_CREAT can be refused by the kernel's protected_regular rule.
      fd = platform::UniqueFd(::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0644));
      if (!fd.valid() && errno == EEXIST) continue;  // another process created it just now
    }
    if (!fd.valid()) return {};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    return fd;
  }
  return {};
}

// True when `fd` is still the file at `path` (nobody removed or replaced it meanwhile).
bool StillLinked(int fd, const std::string& path) {
  struct stat held {};
  struct stat named {};
  if (::fstat(fd, &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool UsableDirectory(const char* directory) {
  struct stat info {};
  return ::stat(directory, &info) == 0 && S_ISDIR(info.st_mode) &&
         ::access(directory, W_OK | X_OK) == 0;
}

}  // namespace

std::string LockFileName(std::string_view lock_name) {
  std::string name(lock_name);
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name + ".lock";
}

std::string DefaultLockDirectory() {
  return UsableDirectory("/run/lock") ? "/run/lock" : "/tmp";
}

LibraryLock::LibraryLock(std::string directory, std::shared_ptr<platform::Clock> clock)
    : path_(std::move(directory) + "/" + LockFileName(kLibraryLockName)),
      clock_(std::move(clock)) {}

LibraryLock::Hold LibraryLock::Acquire(uint32_t timeout_ms) const {
  const uint64_t start = clock_->NowMs();
  for (;;) {
    bool existed = false;
    platform::UniqueFd fd = OpenLockFile(path_, existed);
    if (!fd.valid()) return {};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
      if (StillLinked(fd.get(), path_)) return Hold(std::move(fd), existed);
      // The file was replaced while we waited: try again on the one now in place.
    } else if (errno == EWOULDBLOCK) {
      contentions_.fetch_add(1);
    } else if (errno != EINTR) {
      return {};
    }
    fd.Reset();
    if (clock_->NowMs() - start >= timeout_ms) return {};
    clock_->SleepMs(kPollIntervalMs);
  }
}

}  // namespace vendorlib
