#pragma once

#include <QSettings>
#include <memory>

#include "updater_settings/settings_store.h"

namespace updater_ui {

// The per-user settings store of the desktop program: an INI file under the user's
// configuration folder ($XDG_CONFIG_HOME/<company>/<program>.ini), values in sections.
class QtSettingsStore final : public updater_settings::SettingsStore {
 public:
  // The store of `company` and `program` ("Qor UVC Applications", "burnbox").
  QtSettingsStore(const QString& company, const QString& program);
  // The store in the INI file at `path` (tests).
  explicit QtSettingsStore(const QString& path);

  std::optional<uint32_t> ReadValue(std::string_view section, std::string_view name) override;
  bool WriteValue(std::string_view section, std::string_view name, uint32_t value) override;

  QString FileName() const { return settings_->fileName(); }

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace updater_ui
