/*
 * Keeps unsigned numbers in an INI file through QSettings. Reads and writes both go through
 * Settings(), which asks the gate about the path on each call and makes the QSettings object once,
 * at the first call the gate lets through.
 */
#include "updater_ui/qt_settings_store.h"

#include <QCoreApplication>
#include <QFile>

#include "skin/user_settings_file.h"

namespace updater_ui {
namespace {

// QSettings splits a key at the slash: "a/b" is stored as b in section [a].
QString Key(std::string_view section, std::string_view name) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) +
         QLatin1Char('/') + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore(const QString& company, const QString& program)
    : QtSettingsStore(skin::UserSettingsFile(company, program)) {}

QtSettingsStore::QtSettingsStore(const QString& path)
    : path_(path), gate_(QCoreApplication::applicationName().toStdString()) {}

QSettings* QtSettingsStore::Settings() {
  if (!gate_.Open(QFile::encodeName(path_).toStdString())) return nullptr;
  if (!settings_) settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
  return settings_.get();
}

std::optional<uint32_t> QtSettingsStore::ReadValue(std::string_view section,
                                                   std::string_view name) {
  QSettings* settings = Settings();
  if (settings == nullptr) return std::nullopt;
  const QVariant value = settings->value(Key(section, name));
  bool ok = false;
  const uint number = value.toUInt(&ok);
  // A missing key, or a text such as "abc", gives no value instead of passing for 0.
  if (!value.isValid() || !ok) return std::nullopt;
  return number;
}

bool QtSettingsStore::WriteValue(std::string_view section, std::string_view name, uint32_t value) {
  QSettings* settings = Settings();
  if (settings == nullptr) return false;
  settings->setValue(Key(section, name), static_cast<uint>(value));
  // setValue changes only the copy in memory; sync() writes the file now, so that status() can
  // tell of a failed write.
  settings->sync();
  return settings->status() == QSettings::NoError;
}

}  // namespace updater_ui
