#include "skin/dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <cstdint>

namespace skin {
namespace {

// a * b / c rounded half away from zero, as the Windows dialog manager scales.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * b;
  const int64_t half = (product < 0) != (c < 0) ? -(c / 2) : c / 2;
  return static_cast<int>((product + half) / c);
}

QString SansSerifFamily() {
  const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  return family.isEmpty() ? QStringLiteral("Sans Serif") : family;
}

}  // namespace

QFont DialogFont(int point_size, bool bold) {
  const QString segoe = QStringLiteral("Segoe UI");
  QFont font(QFontDatabase::hasFamily(segoe) ? segoe : SansSerifFamily(), point_size);
  font.setBold(bold);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average width of the 52 letters, rounded as the dialog manager rounds it.
  base_x_ = (width / 26 + 1) / 2;
  base_y_ = metrics.height();
}

int DialogUnits::X(int dlu) const {
  return MulDiv(dlu, base_x_, 4);
}

int DialogUnits::Y(int dlu) const {
  return MulDiv(dlu, base_y_, 8);
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return {X(x), Y(y), X(width), Y(height)};
}

}  // namespace skin
