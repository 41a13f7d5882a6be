#include "firmware/dump_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace firmware {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// The longest file name a Linux file system takes.
constexpr size_t kNameMax = 255;
constexpr std::string_view kUniqueEnding = "XXXXXX";

// The name of a new file beside `target` before its unique ending: "." + the target's name +
// ".", the name cut short where the whole would be longer than a file name can be.
std::string TemporaryPrefix(const std::filesystem::path& target) {
  std::string name = target.filename().string();
  const size_t room = kNameMax - 2 - kUniqueEnding.size();
  if (name.size() > room) name.resize(room);
  return "." + name + ".";
}

// A new, uniquely named file beside `target`, locked while it is open so that a later dump can
// tell it from one a killed dump left behind; invalid with `error` set.
platform::UniqueFd MakeTemporary(const std::string& target, std::string& path, std::string& error) {
  const std::filesystem::path target_path(target);
  path = (FolderOf(target_path) / (TemporaryPrefix(target_path) + std::string(kUniqueEnding)))
             .string();
  platform::UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
  if (!fd.valid()) {
    error = FolderOf(target_path).string() + ": " + std::strerror(errno);
    return fd;
  }
  (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
  return fd;
}

// Removes the new files that dumps to `target` left behind when they were killed: files named
// as MakeTemporary names them that no running dump holds locked.
void RemoveLeftTemporaries(const std::string& target) {
  const std::filesystem::path target_path(target);
  const std::string prefix = TemporaryPrefix(target_path);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(FolderOf(target_path), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + kUniqueEnding.size() || !name.starts_with(prefix)) continue;
    platform::UniqueFd fd(
        ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) ::unlink(it->path().c_str());
  }
}

}  // namespace

bool DumpReplacement::CheckTarget(const std::string& target, std::string& error) {
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (std::filesystem::path(target).filename().empty() || (exists && !S_ISREG(existing.st_mode))) {
    error = target + ": not a file the dump can replace";
    return false;
  }
  std::string probe;
  platform::UniqueFd fd = MakeTemporary(target, probe, error);
  if (!fd.valid()) return false;
  ::unlink(probe.c_str());
  return true;
}

bool DumpReplacement::Open(FirmwareFile& file, const std::string& target, std::string& error) {
  if (!CheckTarget(target, error)) return false;
  RemoveLeftTemporaries(target);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  platform::UniqueFd fd = MakeTemporary(target, temporary_, error);
  if (!fd.valid()) {
    temporary_.clear();
    return false;
  }
  mode_t mode = 0666;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  // A mode that cannot be set leaves the new file private (mkostemp makes it 0600).
  (void)::fchmod(fd.get(), mode);
  target_ = target;
  file.path = temporary_;
  file.handle = std::move(fd);
  file.for_writing = true;
  return true;
}

bool DumpReplacement::Finish(FirmwareFile& file, bool passed, std::string& error) {
  file.handle.Reset();
  if (temporary_.empty()) return passed;
  bool replaced = false;
  if (passed) {
    replaced = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!replaced) error = target_ + ": " + std::strerror(errno);
  }
  if (!replaced) ::unlink(temporary_.c_str());
  temporary_.clear();
  return replaced;
}

}  // namespace firmware
