#include "platform/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/lock_file.h"

namespace platform {
namespace {

// Takes every lock without waiting; on a busy one gives back those taken. EWOULDBLOCK: busy.
int TryLockAll(const std::vector<UniqueFd>& fds) {
  for (size_t i = 0; i < fds.size(); ++i) {
    const LockAttempt attempt = TryLockFile(fds[i].get());
    if (attempt == LockAttempt::kTaken) continue;
    const int error = errno;
    for (size_t j = 0; j < i; ++j) ::flock(fds[j].get(), LOCK_UN);
    return attempt == LockAttempt::kBusy ? EWOULDBLOCK : error;
  }
  return 0;
}

// The lock file holds "PID PROGRAM short|long\n"; older files hold the PID alone.
LockHolder ReadHolder(int fd) {
  char text[128] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  LockHolder holder;
  // Nothing recorded (yet): a holder that has just taken the lock; worth the short wait.
  if (n <= 0) {
    holder.long_hold = false;
    return holder;
  }
  char* end = nullptr;
  holder.pid = std::strtol(text, &end, 10);
  std::string rest(end, text + n);
  const size_t line_end = rest.find('\n');
  if (line_end != std::string::npos) rest.resize(line_end);
  const size_t name_start = rest.find_first_not_of(' ');
  if (name_start == std::string::npos) return holder;
  const size_t name_end = rest.find(' ', name_start);
  holder.program = rest.substr(name_start, name_end - name_start);
  holder.long_hold = name_end == std::string::npos || rest.substr(name_end + 1) != "short";
  // Only a plain program name is shown to the user.
  for (char c : holder.program) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
      holder.program.clear();
      break;
    }
  }
  return holder;
}

void WriteHolder(int fd, const LockHolder& as) {
  std::string text = std::to_string(::getpid());
  if (!as.program.empty()) text += " " + as.program + (as.long_hold ? " long" : " short");
  text += "\n";
  // The new record is written over the old one before the file is cut to its length, so a
  // program reading it meanwhile never finds it empty (it reads the first line only).
  if (::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
    [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(text.size()));
  }
}

}  // namespace

DeviceLockStatus DeviceLock::Acquire(std::vector<UniqueFd>& fds, const DeviceLockWait& wait,
                                     std::string& error, int holder_fd) {
  RealClock real_clock;
  Clock& clock = wait.clock != nullptr ? *wait.clock : real_clock;
  const uint32_t pause = std::clamp<uint32_t>(wait.poll_interval_ms, 1, 1000);
  // A short hold ends within about a second: waited for, a few tries at a time.
  const uint32_t short_pause = std::min<uint32_t>(pause, 50);
  uint64_t waited_ms = 0;
  for (;;) {
    const int result = TryLockAll(fds);
    if (result == 0) {
      fds_ = std::move(fds);
      holder_ = {};
      return DeviceLockStatus::kHeld;
    }
    if (result != EWOULDBLOCK) {
      error = std::string("cannot be locked: ") + std::strerror(result);
      return DeviceLockStatus::kFailed;
    }
    if (holder_fd >= 0) holder_ = ReadHolder(holder_fd);
    const bool short_hold = holder_fd < 0 || !holder_.long_hold;
    const bool within_grace = short_hold && waited_ms < wait.short_hold_grace_ms;
    if (!wait.wait && !within_grace) return DeviceLockStatus::kBusy;
    const uint32_t step = wait.wait ? pause : short_pause;
    if (!clock.SleepMs(step, wait.stop)) return DeviceLockStatus::kStopped;
    waited_ms += step;
  }
}

DeviceLockStatus DeviceLock::LockNodes(const std::vector<std::string>& nodes,
                                       const DeviceLockWait& wait, std::string& error) {
  Release();
  std::vector<std::string> sorted = nodes;  // one order for every program: no deadlock
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<UniqueFd> fds;
  for (const std::string& node : sorted) {
    UniqueFd fd(::open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // A node this user may not open (or that went away) is one the program cannot talk to
    // either; the run then fails on it with its own, clearer message.
    if (!fd.valid() && (errno == EACCES || errno == EPERM || errno == ENOENT || errno == ENXIO))
      continue;
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0) {
      error = node + ": " + std::strerror(errno);
      return DeviceLockStatus::kFailed;
    }
    if (!S_ISCHR(info.st_mode)) {
      error = node + ": not a device node";
      return DeviceLockStatus::kFailed;
    }
    fds.push_back(std::move(fd));
  }
  std::string why;
  const DeviceLockStatus status = Acquire(fds, wait, why, -1);
  if (status == DeviceLockStatus::kFailed) error = "the device " + why;
  return status;
}

DeviceLockStatus DeviceLock::LockStateFolder(const std::string& folder, const DeviceLockWait& wait,
                                             std::string& error, const LockHolder& as) {
  Release();
  const std::string path = folder + "/" + kStateFolderLockName;
  UniqueFd fd = OpenLockFile(path, {.writable = true, .create_mode = 0600}, error);
  if (!fd.valid()) return DeviceLockStatus::kFailed;
  const int raw = fd.get();
  std::vector<UniqueFd> fds;
  fds.push_back(std::move(fd));
  std::string why;
  const DeviceLockStatus status = Acquire(fds, wait, why, raw);
  if (status == DeviceLockStatus::kHeld) {
    WriteHolder(raw, as);  // the descriptor now lives in fds_
  } else if (status == DeviceLockStatus::kFailed) {
    error = path + ": " + why;
  }
  return status;
}

void DeviceLock::Release() {
  fds_.clear();
  holder_ = {};
}

std::string HolderText(const LockHolder& holder) {
  std::string text = holder.program.empty() ? "another program" : holder.program;
  if (holder.pid > 0) text += " (process " + std::to_string(holder.pid) + ")";
  return text;
}

std::string DeviceBusyText(const std::string& what, const LockHolder& holder) {
  return what + " is in use by " + HolderText(holder) +
         "; try again when it has finished, or use --wait to wait for it";
}

}  // namespace platform
