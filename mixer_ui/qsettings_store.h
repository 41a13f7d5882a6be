#pragma once

#include <QString>

#include "updater_settings/settings_file.h"
#include "updater_settings/settings_store.h"

namespace mixer {

// The user's settings as an INI file in the user's configuration folder
// ($XDG_CONFIG_HOME/<organisation>/<application>.ini). Each call opens the file, so the store
// may be used from any one thread at a time and every write is on disk when the call returns.
// A value that is not a whole number fitting 32 bits counts as absent. A file that is not a
// regular file (a FIFO would hold the window at its start) counts as absent too: nothing is
// read from it or saved to it, and standard error says so once.
class QSettingsStore final : public updater_settings::SettingsStore {
 public:
  QSettingsStore(const QString& organisation, const QString& application);

  std::optional<uint32_t> ReadValue(std::string_view section, std::string_view name) override;
  bool WriteValue(std::string_view section, std::string_view name, uint32_t value) override;

 private:
  // Whether the file may be opened now.
  bool FileUsable();

  QString path_;
  updater_settings::SettingsFileGate gate_;
};

// The store of the mixer's settings.
QSettingsStore MixerSettingsStore();

}  // namespace mixer
