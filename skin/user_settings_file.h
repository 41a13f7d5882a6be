#pragma once

#include <QString>

namespace skin {

// The per-user INI file of `organisation` and `application`, where QSettings keeps them in the
// user scope ($XDG_CONFIG_HOME, else ~/.config, then organisation/application.ini), found
// without opening it: QSettings reads its file as it is made, and the windows check the file
// first (updater_settings::SettingsFileGate).
QString UserSettingsFile(const QString& organisation, const QString& application);

}  // namespace skin
