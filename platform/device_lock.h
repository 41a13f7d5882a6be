#pragma once

// Exclusive use of the capture device by one program at a time.
//
// Every program that talks to the device holds a DeviceLock while it works with it (a terminal
// tool for its whole run, a window for each stretch of work), so two of them never interleave
// their exchanges and never overwrite what the other one wrote:
//   - a real device: an flock on each of its device nodes (for example /dev/hidraw3), each
//     opened read-only and non-blocking for the lock alone, so two programs that reach the same
//     node exclude each other whatever user they run as;
//   - the simulated device: an flock on the file ".lock" in its state folder, which also
//     records the holder (process ID, program, short or long hold) for a refused program.
// The lock goes with the open file, so a program that dies never keeps it. A lock another
// program holds is refused at once, or waited for when the caller asks to wait, polling at a
// bounded interval until it is free or the caller's stop condition holds. A short hold (a
// window's monitor cycle or one slider send) is waited for up to `short_hold_grace_ms` even
// when the caller does not wait; so is any hold of a real device's nodes, which record no
// holder.
// Plain C++ and POSIX; no Qt.

#include <cstdint>
#include <functional>
#include <stop_token>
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
  bool wait = false;                    // false: refuse at once
  uint32_t poll_interval_ms = 200;      // between two tries
  Clock* clock = nullptr;               // paces the polls; null: real time
  std::stop_token stop;                 // a stop requested on it ends the wait at once
  uint32_t short_hold_grace_ms = 1000;  // how long a short hold is waited for without `wait`
};

// Who holds a lock, as the state folder's lock file records it.
struct LockHolder {
  long pid = 0;           // 0: unknown
  std::string program;    // "burnbox", "tonebox-cli", ...; empty: unknown
  bool long_hold = true;  // an update or a dump, not worth waiting for without --wait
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
  // Locks the state folder `folder` (which must exist) through its ".lock" file, recording
  // `as` (with this process's ID) for a program that finds it busy.
  DeviceLockStatus LockStateFolder(const std::string& folder, const DeviceLockWait& wait,
                                   std::string& error, const LockHolder& as = {});

  bool Held() const { return !fds_.empty(); }
  // Who holds the state folder's lock, as it wrote itself into the lock file (pid 0 when
  // unknown). Filled when LockStateFolder finds the lock busy.
  const LockHolder& Holder() const { return holder_; }
  void Release();

 private:
  // Takes the lock of every open file in `fds`, waiting as `wait` says; on success they move
  // into `fds_`. kFailed sets `error`.
  // `holder_fd` is the lock file that records who holds it (state folders); -1: none.
  DeviceLockStatus Acquire(std::vector<UniqueFd>& fds, const DeviceLockWait& wait,
                           std::string& error, int holder_fd);

  std::vector<UniqueFd> fds_;
  LockHolder holder_;
};

// A text for a refused lock: who holds it and how to wait for it.
std::string DeviceBusyText(const std::string& what, const LockHolder& holder);
// "burnbox (process 123)", "another program (process 123)", "another program".
std::string HolderText(const LockHolder& holder);

}  // namespace platform
