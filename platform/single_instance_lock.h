#pragma once

#include <string>

#include "platform/linux/unique_fd.h"

namespace platform {

// One running copy of a program per logged-in user: an exclusive flock on the lock file
// $XDG_RUNTIME_DIR/<name>.lock (or /tmp/<name>-<uid>.lock when there is no runtime folder),
// held for the life of this object. The lock goes with the process, so a crash frees it.
class SingleInstanceLock {
 public:
  // Tries to take the lock at once. `held()` tells whether it was taken; `already_running()`
  // whether another process holds it (anything else, such as an unusable folder, lets the
  // program run without the lock rather than refuse to start).
  explicit SingleInstanceLock(const std::string& name);

  bool held() const { return fd_.valid(); }
  bool already_running() const { return already_running_; }
  const std::string& path() const { return path_; }

  // The lock file's path for `name`.
  static std::string PathFor(const std::string& name);

 private:
  std::string path_;
  UniqueFd fd_;
  bool already_running_ = false;
};

}  // namespace platform
