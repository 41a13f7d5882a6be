#pragma once

#include <string>
#include <vector>

#include "platform/linux/unique_fd.h"

namespace platform {

// One running copy of a program per logged-in user: an exclusive flock on the lock file
// <folder>/<name>.lock, held for the life of this object. The folder is the first usable one
// of $XDG_RUNTIME_DIR, the user's cache folder (${XDG_CACHE_HOME:-~/.cache}) and state folder
// (${XDG_STATE_HOME:-~/.local/state}), so the guard holds when the runtime folder is missing
// or unwritable. A second lock, <name>.user.lock in the user's state folder (else the cache
// folder), does not depend on $XDG_RUNTIME_DIR: a copy started under another runtime folder
// (another session, su, sudo) meets the running one there too. The running copy writes the
// path of its first lock into it, so that a second start can find the running copy's raise
// socket. The locks go with the process, so a crash frees them.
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
  // The folders tried for the per-user lock, in order: the state folder, then the cache folder.
  static std::vector<std::string> UserLockFolders();

 private:
  // Takes the per-user lock beside the first lock; when the running copy holds it, gives the
  // first lock back and takes the running copy's lock path.
  void TakeUserLock(const std::string& name);
  // True when `folder` settled the matter: the lock is taken, or another process holds it
  // (`already_running_`). False with `why` when the folder cannot hold the lock.
  bool TryFolder(const std::string& folder, const std::string& name, std::string& why);

  std::string path_;           // the lock file taken, or held by the running copy
  std::vector<UniqueFd> fds_;  // the first lock and the per-user lock
  bool already_running_ = false;
  std::string problem_;
};

}  // namespace platform
