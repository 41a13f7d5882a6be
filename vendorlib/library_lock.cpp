/*
 * Guards the device library across programs by locking one named file. Each round opens the file
 * afresh, tries the lock without blocking, checks that the path still names that file, and
 * otherwise closes it and sleeps until the next try. The lock lives in the returned Hold, so it
 * lasts as long as that object keeps its descriptor.
 */
#include "vendorlib/library_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/lock_file.h"

namespace vendorlib {
namespace {

constexpr uint32_t kPollIntervalMs = 10;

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
  // "VideoClass HidClass Library" becomes "VideoClass_HidClass_Library.lock".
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
    std::string ignored;
    platform::UniqueFd fd = platform::OpenLockFile(
        path_, {.create_mode = 0644, .create_exclusively = true}, ignored, &existed);
    if (!fd.valid()) return {};
    const platform::LockAttempt attempt = platform::TryLockFile(fd.get());
    if (attempt == platform::LockAttempt::kTaken) {
      // A lock on a removed file excludes nobody, because the next program creates and locks a new
      // file under the same name.
      if (StillLinked(fd.get(), path_)) return Hold(std::move(fd), existed);
      // The file was replaced while we waited: try again on the one now in place.
    } else if (attempt == platform::LockAttempt::kBusy) {
      contentions_.fetch_add(1);
    } else {
      return {};
    }
    fd.Reset();
    // Tested after a try, so a timeout of 0 still makes one attempt.
    if (clock_->NowMs() - start >= timeout_ms) return {};
    clock_->SleepMs(kPollIntervalMs);
  }
}

}  // namespace vendorlib
