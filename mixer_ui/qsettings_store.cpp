#include "mixer_ui/qsettings_store.h"

#include <QSettings>

#include "mixer_core/mixer_settings.h"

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

std::optional<uint32_t> QSettingsStore::ReadValue(std::string_view section, std::string_view name) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisation_, application_);
  const QVariant stored = settings.value(KeyOf(section, name));
  if (!stored.isValid()) return std::nullopt;
  const QString text = stored.toString().trimmed();
  bool read = false;
  const uint unsigned_value = text.toUInt(&read, 0);
  if (read) return static_cast<uint32_t>(unsigned_value);
  // A negative number is its two's complement, as a 32-bit value reads.
  const int signed_value = text.toInt(&read, 0);
  if (read) return static_cast<uint32_t>(signed_value);
  return std::nullopt;
}

bool QSettingsStore::WriteValue(std::string_view section, std::string_view name, uint32_t value) {
  QSettings settings(QSettings::IniFormat, QSettings::UserScope, organisation_, application_);
  settings.setValue(KeyOf(section, name), static_cast<quint32>(value));
  settings.sync();
  return settings.status() == QSettings::NoError;
}

QSettingsStore MixerSettingsStore() {
  return QSettingsStore(FromView(kSettingsFolder), FromView(kSettingsFile));
}

}  // namespace mixer
