#include "platform/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace platform {
namespace {

// An absolute path from the environment variable `variable`, else `fallback` under $HOME.
std::string UserFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return std::string(home) + "/" + fallback;
  return {};
}

}  // namespace

std::vector<std::string> SingleInstanceLock::CandidateFolders() {
  std::vector<std::string> folders;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
    folders.emplace_back(runtime);
  for (const std::string& folder :
       {UserFolder("XDG_CACHE_HOME", ".cache"), UserFolder("XDG_STATE_HOME", ".local/state")}) {
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
  std::string reasons;
  for (const std::string& folder : CandidateFolders()) {
    std::string why;
    if (TryFolder(folder, name, why)) return;
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  problem_ = "no folder can hold the lock that keeps a second " + name +
             " from starting, so one may start beside this one (" +
             (reasons.empty() ? std::string("neither XDG_RUNTIME_DIR nor HOME is set") : reasons) +
             ")";
}

bool SingleInstanceLock::TryFolder(const std::string& folder, const std::string& name,
                                   std::string& why) {
  // The runtime folder is the session's to make; the user's cache and state folders are ours.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || folder != runtime) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
  }
  const std::string path = folder + "/" + name + ".lock";
  // O_NOFOLLOW: a link planted at the path must not redirect the file we create.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
    why = path + ": not a regular file of this user";
    return false;
  }
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      why = path + ": " + std::strerror(errno);
      return false;
    }
    already_running_ = true;
    path_ = path;
    return true;
  }
  if (path_.empty()) path_ = path;
  fds_.push_back(std::move(fd));
  return true;
}

}  // namespace platform
