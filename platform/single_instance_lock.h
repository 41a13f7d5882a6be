#pragma once

#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace platform {

// One running copy of a program per logged-in user: an exclusive flock on the lock file
// <folder>/<name>.lock in each usable folder of $XDG_RUNTIME_DIR, the user's cache folder
// (${XDG_CACHE_HOME:-~/.cache}) and state folder (${XDG_STATE_HOME:-~/.local/state}), held
// for the life of this object. A copy started with the runtime folder missing or unwritable
// still meets the first one's lock in the other folders. The lock goes with the process, so
// a crash frees it.
class SingleInstanceLock {
 public:
  // Tries to take the lock at once. `held()` tells whether it was taken; `already_running()`
  // whether another process holds it. When no folder can hold the lock the program runs
  // without it, and `problem()` says why.
  explicit SingleInstanceLock(const std::string& name);

  bool held() const { return !fds_.empty(); }
  bool already_running() const { return already_running_; }
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

  // The folders tried, in order, for the current environment.
  static std::vector<std::string> CandidateFolders();

 private:
  // Takes the lock in `folder`; false with `why` when the folder cannot hold it. Sets
  // `already_running_` when another process holds it.
  bool TryFolder(const std::string& folder, const std::string& name, std::string& why);

  std::string path_;  // the first lock file taken
  std::vector<UniqueFd> fds_;
  bool already_running_ = false;
  std::string problem_;
};

}  // namespace platform
