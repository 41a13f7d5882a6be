/*
 * Decides from the type of the opened file whether a settings path may be used, and reports a
 * gate's first refusal on standard error.
 */
#include "updater_settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/unique_fd.h"

namespace updater_settings {

SettingsFileKind InspectSettingsFile(const std::string& path) {
  const platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) {
    return errno == ENOENT || errno == ENOTDIR ? SettingsFileKind::kMissing
                                               : SettingsFileKind::kOther;
  }
  struct stat info {};
  // The open followed any link, so this is the type of the link's target.
  const bool regular = ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
  return regular ? SettingsFileKind::kRegular : SettingsFileKind::kOther;
}

bool SettingsFileGate::Open(const std::string& path) {
  if (InspectSettingsFile(path) != SettingsFileKind::kOther) return true;
  // said_ silences only the message: later refusals still return false, and a different path
  // refused by the same gate is not reported either.
  if (!said_) {
    std::fprintf(stderr,
                 "%s: %s is not a regular file (a pipe, a device or a folder, or it cannot be "
                 "read); the settings are neither read from it nor saved to it\n",
                 program_.c_str(), path.c_str());
    said_ = true;
  }
  return false;
}

}  // namespace updater_settings
