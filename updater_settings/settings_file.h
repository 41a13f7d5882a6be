#pragma once

#include <string>
#include <utility>

namespace updater_settings {

// What stands at the path of a per-user settings file.
enum class SettingsFileKind {
  kMissing,  // nothing (a first write creates the file)
  kRegular,  // a regular file, or a link to one
  kOther,    // a FIFO, a device, a folder, a link to one of these, or something unreadable
};

// Looks at the settings file at `path` without reading it and without blocking: a FIFO in its
// place would hold an open for reading until a writer came, so the file is opened with
// O_NONBLOCK and only its type is asked for.
SettingsFileKind InspectSettingsFile(const std::string& path);

// Keeps a settings library away from a settings file that is not a regular file: such a file
// counts as absent (nothing is read from it or saved to it), and the first time a gate sees it,
// one line on standard error says so.
class SettingsFileGate {
 public:
  // `program` starts the line on standard error ("tonebox: ...").
  explicit SettingsFileGate(std::string program) : program_(std::move(program)) {}

  // True when the file at `path` may be read and written: it is a regular file or not there.
  bool Open(const std::string& path);

 private:
  std::string program_;
  bool said_ = false;
};

}  // namespace updater_settings
