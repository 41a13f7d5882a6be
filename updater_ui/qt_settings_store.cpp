#include "updater_ui/qt_settings_store.h"

namespace updater_ui {
namespace {

QString Key(std::string_view section, std::string_view name) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) +
         QLatin1Char('/') + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore(const QString& company, const QString& program)
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, company,
                                            program)) {}

QtSettingsStore::QtSettingsStore(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

std::optional<uint32_t> QtSettingsStore::ReadValue(std::string_view section,
                                                   std::string_view name) {
  const QVariant value = settings_->value(Key(section, name));
  bool ok = false;
  const uint number = value.toUInt(&ok);
  if (!value.isValid() || !ok) return std::nullopt;
  return number;
}

bool QtSettingsStore::WriteValue(std::string_view section, std::string_view name, uint32_t value) {
  settings_->setValue(Key(section, name), static_cast<uint>(value));
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace updater_ui
