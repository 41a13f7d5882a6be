#pragma once

#include <sys/types.h>

#include <string>

#include "platform/linux/unique_fd.h"

namespace platform {

// How a lock file is opened.
struct LockFileOptions {
  bool writable = false;  // open for writing too (a holder record is kept in it)
  mode_t create_mode = 0600;
  // Create a missing file with O_EXCL only: in a shared sticky folder, opening another user's
  // file with O_CREAT can be refused by the kernel's protected_regular rule.
  bool create_exclusively = false;
  bool owner_only = false;  // refuse a file that belongs to another user
};

// Opens the lock file at `path`, creating it when it is missing. Never follows a symbolic link,
// never blocks on a FIFO planted there, and takes nothing but a regular file. On failure the
// descriptor is invalid and `why` says "PATH: reason". `existed` tells whether the file was
// there before.
UniqueFd OpenLockFile(const std::string& path, const LockFileOptions& options, std::string& why,
                      bool* existed = nullptr);

enum class LockAttempt { kTaken, kBusy, kFailed };

// One attempt, without waiting, at the exclusive lock of the open file `fd`. The lock goes with
// the descriptor (and with the process). kFailed leaves the cause in errno.
LockAttempt TryLockFile(int fd);

}  // namespace platform
