#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "updater_settings/settings_file.h"
#include "updater_settings/settings_store.h"

namespace desktop {

// A window program's per-user settings: an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/<organisation>/<application>.ini), values in sections (a value of no
// section sits at the top of the file).
//
// Each call opens the file, so the store may be used from any one thread at a time, another
// program's changes are seen, and every write is on disk when the call returns. A value reads
// by the rule of StoredNumber (desktop/stored_number.h); one that does not is absent. Values
// are written as unsigned decimal numbers. A file that is not a regular file (a FIFO would hold
// the window at its start) counts as absent too: nothing is read from it or saved to it, and
// standard error says so once, under the application's name.
class SettingsStore final : public updater_settings::SettingsStore {
 public:
  // The store of `organisation` and `application` ("Qor UVC Applications", "burnbox").
  SettingsStore(std::string_view organisation, std::string_view application);
  // The store in the INI file at `path`.
  explicit SettingsStore(QString path);

  std::optional<uint32_t> ReadValue(std::string_view section, std::string_view name) override;
  bool WriteValue(std::string_view section, std::string_view name, uint32_t value) override;

  // The INI file's path.
  const QString& FileName() const { return path_; }

 private:
  // Whether the file may be opened now.
  bool FileUsable();

  QString path_;
  updater_settings::SettingsFileGate gate_;
};

}  // namespace desktop
