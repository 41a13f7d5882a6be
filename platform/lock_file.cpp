/*
 * Opens or creates a lock file and hands back its descriptor, which the caller then gives to
 * TryLockFile and keeps open for as long as the lock must last.
 */
#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

UniqueFd OpenLockFile(const std::string& path, const LockFileOptions& options, std::string& why,
                      bool* existed) {
  const int flags = (options.writable ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  UniqueFd fd;
  bool was_there = false;
  // The plain open comes first so that `was_there` tells a file found from one made here. The
  // second round is for an exclusive create that lost the race with EEXIST, and it then counts the
  // file as found.
  for (int attempt = 0; attempt < 2 && !fd.valid(); ++attempt) {
    fd = UniqueFd(::open(path.c_str(), flags));
    was_there = fd.valid();
    if (fd.valid() || errno != ENOENT) break;
    const int create = options.create_exclusively ? O_CREAT | O_EXCL : O_CREAT;
    fd = UniqueFd(::open(path.c_str(), flags | create, options.create_mode));
    // Another process created it just now: open the one it made.
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (existed != nullptr) *existed = was_there;
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
    why = path + ": " + std::strerror(errno);
    return {};
  }
  if (options.owner_only && (!S_ISREG(info.st_mode) || info.st_uid != ::getuid())) {
    why = path + ": not a regular file of this user";
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    why = path + ": not a regular file";
    return {};
  }
  return fd;
}

LockAttempt TryLockFile(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockAttempt::kTaken;
    if (errno == EWOULDBLOCK) return LockAttempt::kBusy;
    // A signal can interrupt flock with EINTR, which says nothing about the lock, so only that
    // error tries again.
    if (errno != EINTR) return LockAttempt::kFailed;
  }
}

}  // namespace platform
