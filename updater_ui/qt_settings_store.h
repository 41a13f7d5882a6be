#pragma once

#include <QSettings>
#include <memory>

#include "updater_settings/settings_file.h"
#include "updater_settings/settings_store.h"

namespace updater_ui {

// The per-user settings store of the desktop program: an INI file under the user's
// configuration folder ($XDG_CONFIG_HOME/<company>/<program>.ini), values in sections. A file
// that is not a regular file (a FIFO would hold the program at its start) counts as absent:
// nothing is read from it or saved to it, and standard error says so once.
class QtSettingsStore final : public updater_settings::SettingsStore {
 public:
  // The store of `company` and `program` ("Qor UVC Applications", "burnbox").
  QtSettingsStore(const QString& company, const QString& program);
  // The store in the INI file at `path` (tests).
  explicit QtSettingsStore(const QString& path);

  std::optional<uint32_t> ReadValue(std::string_view section, std::string_view name) override;
  bool WriteValue(std::string_view section, std::string_view name, uint32_t value) override;

  QString FileName() const { return path_; }

 private:
  // The settings of the file, made when first needed; null while the file may not be opened.
  QSettings* Settings();

  QString path_;
  updater_settings::SettingsFileGate gate_;
  std::unique_ptr<QSettings> settings_;
};

}  // namespace updater_ui
