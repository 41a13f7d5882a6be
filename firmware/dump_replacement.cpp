#include "firmware/dump_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace firmware {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
  return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// A new, uniquely named file beside `target`; invalid with `error` set.
platform::UniqueFd MakeTemporary(const std::string& target, std::string& path, std::string& error) {
  const std::filesystem::path target_path(target);
  path = (FolderOf(target_path) / ("." + target_path.filename().string() + ".XXXXXX")).string();
  platform::UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
  if (!fd.valid()) error = FolderOf(target_path).string() + ": " + std::strerror(errno);
  return fd;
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
