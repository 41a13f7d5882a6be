#include "skin/focus_mark.h"

#include <QPainter>
#include <cmath>
#include <cstdlib>

namespace skin {
namespace {

double Linear(int channel) {
  const double value = channel / 255.0;
  return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
  return 0.2126 * Linear(colour.red()) + 0.7152 * Linear(colour.green()) +
         0.0722 * Linear(colour.blue());
}

QColor Mix(const QColor& from, const QColor& to, double share_of_to) {
  const auto channel = [&](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * share_of_to));
  };
  return {channel(from.red(), to.red()), channel(from.green(), to.green()),
          channel(from.blue(), to.blue())};
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor DisabledTextColour(const QColor& text, const QColor& background) {
  constexpr double kReadable = 3.0;
  // From halfway towards the background back to the text itself, the first readable step.
  for (int step = 10; step > 0; --step) {
    const QColor dimmed = Mix(text, background, step / 20.0);
    if (ContrastRatio(dimmed, background) >= kReadable) return dimmed;
  }
  return text;
}

void DrawFocusMark(QPainter& painter, const QPolygon& outline, const QColor& colour,
                   const QColor& under) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(under, 1));
  painter.drawPolygon(outline);
  // Every other pixel in `colour`, as focus marks are drawn. Each dot is a pixel of the
  // widget's own size, so the line stays dotted at any scale (a dashed pen turns solid when the
  // painter scales to a screen of twice the pixels).
  int step = 0;
  for (qsizetype corner = 0; corner < outline.size(); ++corner) {
    const QPoint from = outline[corner];
    const QPoint to = outline[(corner + 1) % outline.size()];
    const int length = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    for (int i = 0; i < length; ++i, ++step) {
      if (step % 2 != 0) continue;
      const int x = from.x() + (to.x() - from.x()) * i / length;
      const int y = from.y() + (to.y() - from.y()) * i / length;
      painter.fillRect(QRect(x, y, 1, 1), colour);
    }
  }
  painter.restore();
}

}  // namespace skin
