#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/linux/unique_fd.h"

namespace vendorlib {

// The name of the lock that every program using the library on this machine shares.
inline constexpr std::string_view kLibraryLockName = "VideoClass HidClass Library";

// The lock file's name for a lock name: spaces become underscores, ".lock" is appended.
std::string LockFileName(std::string_view lock_name);

// Where the library lock lives when the caller names no directory: /run/lock when it is
// usable, else /tmp.
std::string DefaultLockDirectory();

// The system-wide library lock: an exclusive flock on a lock file that is opened anew for every
// acquisition, so two threads of one program contend as well as two programs. The lock goes
// with the file descriptor, so a holder that dies never keeps it. Waits poll through the Clock.
class LibraryLock {
 public:
  // One acquisition. Move-only; releases the lock when it ends.
  class Hold {
   public:
    Hold() = default;
    Hold(platform::UniqueFd fd, bool file_existed)
        : fd_(std::move(fd)), file_existed_(file_existed) {}
    explicit operator bool() const { return fd_.valid(); }
    // True when the lock file was already there when this acquisition opened it (another
    // user of the library created it first).
    bool FileExisted() const { return file_existed_; }
    void Release() { fd_.Reset(); }

   private:
    platform::UniqueFd fd_;
    bool file_existed_ = false;
  };

  // `directory` holds the lock file; `clock` paces the polls. The clock is shared because a
  // request still in progress may outlive its caller.
  LibraryLock(std::string directory, std::shared_ptr<platform::Clock> clock);

  // Waits up to `timeout_ms` (clock time) for the lock. An empty Hold means it was not
  // obtained, or the lock file could not be opened safely (not a regular file, a symbolic link).
  Hold Acquire(uint32_t timeout_ms) const;

  const std::string& Path() const { return path_; }

  // How many tries so far found the lock held by someone else. A caller compares the count
  // before and after a search to tell "another program held the library" from "nothing found".
  uint64_t Contentions() const { return contentions_.load(); }

 private:
  std::string path_;
  std::shared_ptr<platform::Clock> clock_;
  mutable std::atomic<uint64_t> contentions_{0};
};

}  // namespace vendorlib
