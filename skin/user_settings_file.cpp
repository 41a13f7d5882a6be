/*
 * Joins the user's configuration folder, organisation and application into an INI path, by string
 * concatenation alone.
 */
#include "skin/user_settings_file.h"

#include <QStandardPaths>

namespace skin {

QString UserSettingsFile(const QString& organisation, const QString& application) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QLatin1Char('/') + organisation + QLatin1Char('/') + application + QStringLiteral(".ini");
}

}  // namespace skin
