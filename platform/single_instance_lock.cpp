#include "platform/single_instance_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/lock_file.h"

namespace platform {
namespace {

// An absolute path from the environment variable `variable`, else `fallback` under $HOME.
std::string UserFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') return value;
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return std::string(home) + "/" + fallback;
  return {};
}

// The longest lock path the per-user lock records: a path, not a file's contents.
constexpr size_t kMaxRecordedPath = 4096;

// The lock path the running copy recorded in the per-user lock `fd`; empty when there is none
// that looks like one.
std::string RecordedPath(int fd) {
  std::string text(kMaxRecordedPath, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));
  if (text[0] != '/' || text.find('\0') != std::string::npos ||
      text.find('\n') != std::string::npos)
    return {};
  return text;
}

void RecordPath(int fd, const std::string& path) {
  if (::ftruncate(fd, 0) != 0) return;
  // A record that cannot be written only keeps a second start from raising this window.
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, path.data(), path.size(), 0);
}

}  // namespace

std::vector<std::string> SingleInstanceLock::UserLockFolders() {
  std::vector<std::string> folders;
  for (const std::string& folder :
       {UserFolder("XDG_STATE_HOME", ".local/state"), UserFolder("XDG_CACHE_HOME", ".cache")}) {
    if (!folder.empty()) folders.push_back(folder);
  }
  return folders;
}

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
    if (TryFolder(folder, name, why)) {
      if (held()) TakeUserLock(name);
      return;
    }
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  problem_ = "no folder can hold the lock that keeps a second " + name +
             " from starting, so one may start beside this one (" +
             (reasons.empty() ? std::string("neither XDG_RUNTIME_DIR nor HOME is set") : reasons) +
             ")";
}

void SingleInstanceLock::TakeUserLock(const std::string& name) {
  for (const std::string& folder : UserLockFolders()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::string why;
    const std::string path = folder + "/" + name + ".user.lock";
    UniqueFd fd =
        OpenLockFile(path, {.writable = true, .create_mode = 0600, .owner_only = true}, why);
    if (!fd.valid()) continue;
    switch (TryLockFile(fd.get())) {
      case LockAttempt::kTaken:
        RecordPath(fd.get(), path_);
        fds_.push_back(std::move(fd));
        return;
      case LockAttempt::kBusy: {
        // A copy runs under another runtime folder: this one is not the first.
        const std::string running = RecordedPath(fd.get());
        fds_.clear();
        already_running_ = true;
        path_ = running.empty() ? path : running;
        return;
      }
      case LockAttempt::kFailed:
        break;
    }
  }
  // No folder for the per-user lock: the first lock alone guards this session.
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
  UniqueFd fd =
      OpenLockFile(path, {.writable = true, .create_mode = 0600, .owner_only = true}, why);
  if (!fd.valid()) return false;
  switch (TryLockFile(fd.get())) {
    case LockAttempt::kTaken:
      break;
    case LockAttempt::kBusy:
      already_running_ = true;
      path_ = path;
      return true;
    case LockAttempt::kFailed:
      why = path + ": " + std::strerror(errno);
      return false;
  }
  if (path_.empty()) path_ = path;
  fds_.push_back(std::move(fd));
  return true;
}

}  // namespace platform
