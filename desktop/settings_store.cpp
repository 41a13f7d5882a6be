/*
 * Keeps numbers in an INI file, opening a new QSettings for each read or write once the gate has
 * let the path through. Both directions build their key in the same way, and what is read back
 * passes through StoredNumber.
 */
#include "desktop/settings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <utility>

#include "desktop/stored_number.h"
#include "skin/user_settings_file.h"

namespace desktop {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "section/name", or the name alone for a value outside any section.
QString KeyOf(std::string_view section, std::string_view name) {
  return section.empty() ? FromView(name) : FromView(section) + QLatin1Char('/') + FromView(name);
}

}  // namespace

SettingsStore::SettingsStore(std::string_view organisation, std::string_view application)
    : SettingsStore(skin::UserSettingsFile(FromView(organisation), FromView(application))) {}

// The application name is read here, once, so it has to be set before the store is made.
SettingsStore::SettingsStore(QString path)
    : path_(std::move(path)), gate_(QCoreApplication::applicationName().toStdString()) {}

bool SettingsStore::FileUsable() {
  return gate_.Open(QFile::encodeName(path_).toStdString());
}

std::optional<uint32_t> SettingsStore::ReadValue(std::string_view section, std::string_view name) {
  if (!FileUsable()) return std::nullopt;
  const QSettings settings(path_, QSettings::IniFormat);
  const QVariant stored = settings.value(KeyOf(section, name));
  // A missing key gives an invalid QVariant, which keeps "not stored" apart from a stored 0.
  if (!stored.isValid()) return std::nullopt;
  // A list ("1,2") has no text of its own and reads as absent.
  return StoredNumber(stored.toString().trimmed().toStdString());
}

bool SettingsStore::WriteValue(std::string_view section, std::string_view name, uint32_t value) {
  if (!FileUsable()) return false;
  QSettings settings(path_, QSettings::IniFormat);
  settings.setValue(KeyOf(section, name), static_cast<quint32>(value));
  // Writes the file now; without it status() would be asked before the write was tried, and a
  // failure would go unreported.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace desktop
