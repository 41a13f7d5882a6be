#pragma once

// Exclusive use of the capture device by one program at a time.
//
// Every terminal tool that talks to the device holds a DeviceLock for as long as it works with
// it, so two of them never interleave their exchanges and never overwrite what the other one
// wrote (the windows do not take it yet):
//   - a real device: an flock on each of its device nodes (for example /dev/hidraw3), each
//     opened read-only and non-blocking for the lock alone, so two programs that reach the same
//     node exclude each other whatever user they run as;
//   - the simulated device: an flock on the file ".lock" in its state folder, which also
//     records the holder's process ID for the message a refused program shows.
// The lock goes with the open file, so a program that dies never keeps it. A lock another
// program holds is refused at once, or waited for when the caller asks to wait, polling at a
// bounded interval until it is free or the caller's stop condition holds.
// Plain C++ and POSIX; no Qt.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/linux/unique_fd.h"

namespace platform {

enum class DeviceLockStatus {
  kHeld,     // the lock is ours
  kBusy,     // another program holds it (and the caller did not wait)
  kStopped,  // the caller's stop condition ended the wait
  kFailed,   // the lock file or node cannot be used; `error` says why
};

// How Acquire waits for a lock another program holds.
struct DeviceLockWait {
  bool wait = false;                // false: refuse at once
  uint32_t poll_interval_ms = 200;  // between two tries
  Clock* clock = nullptr;           // paces the polls; null: real time
  std::function<bool()> stop;       // asked before each pause; true ends the wait
};

// The name of the lock file in a simulated device's state folder.
inline constexpr const char* kStateFolderLockName = ".lock";

class DeviceLock {
 public:
  DeviceLock() = default;
  DeviceLock(DeviceLock&&) = default;
  DeviceLock& operator=(DeviceLock&&) = default;

  // Locks every node of `nodes` (device nodes of one device), all or none. An empty list
  // locks nothing and succeeds; so does a node this user may not open or that is gone.
  DeviceLockStatus LockNodes(const std::vector<std::string>& nodes, const DeviceLockWait& wait,
                             std::string& error);
  // Locks the state folder `folder` (which must exist) through its ".lock" file.
  DeviceLockStatus LockStateFolder(const std::string& folder, const DeviceLockWait& wait,
                                   std::string& error);

  bool Held() const { return !fds_.empty(); }
  // The process that holds the state folder's lock, as it wrote itself into the lock file;
  // 0 when unknown. Filled when LockStateFolder finds the lock busy.
  long Holder() const { return holder_; }
  void Release();

 private:
  // Takes the lock of every open file in `fds`, waiting as `wait` says; on success they move
  // into `fds_`. kFailed sets `error`.
  DeviceLockStatus Acquire(std::vector<UniqueFd>& fds, const DeviceLockWait& wait,
                           std::string& error);

  std::vector<UniqueFd> fds_;
  long holder_ = 0;
};

// A text for a refused lock: who holds it and how to wait for it.
std::string DeviceBusyText(const std::string& what, long holder);

}  // namespace platform
