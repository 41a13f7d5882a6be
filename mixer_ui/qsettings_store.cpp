/*
 * Keeps unsigned 32-bit settings in one INI file whose path is fixed at construction. Reading and
 * writing both ask the gate first, then build a short-lived QSettings on that path and address the
 * value by the same key, so what one stores the other finds. The object itself keeps no values
 * between calls.
 */
#include "mixer_ui/qsettings_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

#include "mixer_core/mixer_settings.h"
#include "skin/user_settings_file.h"

namespace mixer {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "section/name", or the name alone for a value outside any section.
QString KeyOf(std::string_view section, std::string_view name) {
  return section.empty() ? FromView(name) : FromView(section) + QLatin1Char('/') + FromView(name);
}

}  // namespace

QSettingsStore::QSettingsStore(const QString& organisation, const QString& application)
    : path_(skin::UserSettingsFile(organisation, application)),
      gate_(QCoreApplication::applicationName().toStdString()) {}

bool QSettingsStore::FileUsable() {
  return gate_.Open(QFile::encodeName(path_).toStdString());
}

std::optional<uint32_t> QSettingsStore::ReadValue(std::string_view section, std::string_view name) {
  if (!FileUsable()) return std::nullopt;
  QSettings settings(path_, QSettings::IniFormat);
  const QVariant stored = settings.value(KeyOf(section, name));
  if (!stored.isValid()) return std::nullopt;
  const QString text = stored.toString().trimmed();
  bool read = false;
  // Base 0 takes the base from the prefix: "0x10" reads as 16, "010" as octal 8. A minus sign or a
  // number above 4294967295 fails here and goes on to the signed try.
  const uint unsigned_value = text.toUInt(&read, 0);
  if (read) return static_cast<uint32_t>(unsigned_value);
  // A negative number is its two's complement, as a 32-bit value reads.
  const int signed_value = text.toInt(&read, 0);
  // "-1" becomes 4294967295.
  if (read) return static_cast<uint32_t>(signed_value);
  return std::nullopt;
}

bool QSettingsStore::WriteValue(std::string_view section, std::string_view name, uint32_t value) {
  if (!FileUsable()) return false;
  QSettings settings(path_, QSettings::IniFormat);
  settings.setValue(KeyOf(section, name), static_cast<quint32>(value));
  // Flushes now so that status() covers this write; left to the destructor, an error would come
  // too late for the return value.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

QSettingsStore MixerSettingsStore() {
  return QSettingsStore(FromView(kSettingsFolder), FromView(kSettingsFile));
}

}  // namespace mixer
