/*
 * Passes both names to Qt with explicit lengths, because a string_view need not end in a null
 * byte.
 */
#include "desktop/app_identity.h"

#include <QGuiApplication>

namespace desktop {

void SetAppIdentity(const AppIdentity& identity) {
  QGuiApplication::setApplicationName(
      QString::fromUtf8(identity.name.data(), static_cast<qsizetype>(identity.name.size())));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(
      identity.desktop_file.data(), static_cast<qsizetype>(identity.desktop_file.size())));
}

}  // namespace desktop
