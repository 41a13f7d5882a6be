/*
 * Turns widgets into pixels for comparison and, on request, into PNG files.
 */
#include "test_support.h"

#include <QDir>
#include <QPixmap>

namespace skin_test {

QImage Grab(QWidget& widget) {
  // RGB32 pixels read back fully opaque, so they compare equal to qRgb() values.
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void SaveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("CAPTOOLS_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  widget.grab().save(folder + QStringLiteral("/skin-") + name + QStringLiteral(".png"));
}

}  // namespace skin_test
