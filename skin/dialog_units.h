#pragma once

#include <QFont>
#include <QRect>

namespace skin {

// The dialog font: "Segoe UI" (or "Segoe UI Bold") where it is installed, else the desktop's
// sans-serif font, at `point_size`.
QFont DialogFont(int point_size, bool bold);

// Converts dialog units to pixels with a font's base units: x = dlu * average character width
// / 4, y = dlu * character height / 8 (each rounded as the dialog manager does).
class DialogUnits {
 public:
  explicit DialogUnits(const QFont& font);
  DialogUnits(int base_x, int base_y) : base_x_(base_x), base_y_(base_y) {}

  int X(int dlu) const;
  int Y(int dlu) const;
  QRect Rect(int x, int y, int width, int height) const;

  int base_x() const { return base_x_; }
  int base_y() const { return base_y_; }

 private:
  int base_x_;
  int base_y_;
};

}  // namespace skin
