#pragma once

#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace platform {

// One running copy of a program per logged-in user: an exclusive flock on the lock file
// <folder>/<name>.lock, held for the life of this object. The folder is the first usable one
// of $XDG_RUNTIME_DIR, the user's cache folder (${XDG_CACHE_HOME:-~/.cache}) and state folder
// (${XDG_STATE_HOME:-~/.local/state}), so the guard holds when the runtime folder is missing
// or unwritable. The lock goes with the process, so a crash frees it.
class SingleInstanceLock {
 public:
  // Tries to take the lock at once. `held()` tells whether it was taken; `already_running()`
  // whether another process holds it. When no folder can hold the lock the program runs
  // without it, and `problem()` says why.
  explicit SingleInstanceLock(const std::string& name);

  bool held() const { return !fds_.empty(); }
  bool already_running() const { return already_running_; }
  // The lock file: the one taken, or the one the running copy holds (empty when neither).
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

  // The folders tried, in order, for the current environment.
  static std::vector<std::string> CandidateFolders();

 private:
  // True when `folder` settled the matter: the lock is taken, or another process holds it
  // (`already_running_`). False with `why` when the folder cannot hold the lock.
  bool TryFolder(const std::string& folder, const std::string& name, std::string& why);

  std::string path_;           // the lock file taken, or held by the running copy
  std::vector<UniqueFd> fds_;  // at most one
  bool already_running_ = false;
  std::string problem_;
};

}  // namespace platform
