#include "skin/polygon_button.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>

#include "skin/focus_mark.h"

namespace skin {

QPolygon PentagonPoints(const QRect& client, int corner_cut) {
  const int left = client.left();
  const int top = client.top();
  const int right = client.left() + client.width();
  const int bottom = client.top() + client.height();
  QPolygon points;
  points << QPoint(left - 1 + corner_cut, bottom) << QPoint(right, bottom) << QPoint(right, top - 1)
         << QPoint(left - 1, top - 1) << QPoint(left - 1, bottom - corner_cut);
  return points;
}

CPolygonButton::CPolygonButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setText(text);
}

void CPolygonButton::SetCornerCut(int pixels) {
  corner_cut_ = pixels;
  update();
}

void CPolygonButton::SetTextColor(const QColor& colour) {
  text_ = colour;
  update();
}

void CPolygonButton::SetFaceColor(const QColor& colour) {
  face_ = colour;
  update();
}

void CPolygonButton::SetPressedColor(const QColor& colour) {
  pressed_ = colour;
  update();
}

QSize CPolygonButton::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return {metrics.horizontalAdvance(text()) + 2 * kMaskCornerCut, metrics.height() + 8};
}

void CPolygonButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(QPen(outline_, 1));
  painter.setBrush(isDown() ? pressed_ : face_);
  painter.drawPolygon(PentagonPoints(rect(), corner_cut_), Qt::OddEvenFill);
  // A disabled button keeps its face and shows its text dimmed towards the face colour, so that
  // a command that cannot be used now does not look like one that can, yet still reads.
  const QColor text_colour = isEnabled() ? text_ : DisabledTextColour(text_, face_);
  painter.setPen(text_colour);
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
  if (hasFocus()) {
    // The keyboard focus: a dotted pentagon just inside the outline, so Space and Enter never
    // act on a button that does not show it has the focus.
    const int inset = 3;
    const int cut = corner_cut_ > 0 ? std::max(1, corner_cut_ - inset) : 0;
    DrawFocusMark(painter, PentagonPoints(rect().adjusted(inset, inset, -inset, -inset), cut),
                  text_colour, face_);
  }
}

void CPolygonButton::resizeEvent(QResizeEvent* event) {
  // The window keeps the pentagon of the cut the button was made with, whatever it draws.
  setMask(QRegion(PentagonPoints(rect(), kMaskCornerCut), Qt::OddEvenFill));
  QAbstractButton::resizeEvent(event);
}

bool CPolygonButton::hitButton(const QPoint& pos) const {
  return QRegion(PentagonPoints(rect(), kMaskCornerCut), Qt::OddEvenFill).contains(pos);
}

}  // namespace skin
