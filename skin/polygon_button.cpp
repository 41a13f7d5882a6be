#include "skin/polygon_button.h"

#include <QPainter>
#include <QRegion>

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

namespace {

QColor Blend(const QColor& a, const QColor& b) {
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

}  // namespace

void CPolygonButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(QPen(outline_, 1));
  painter.setBrush(isDown() ? pressed_ : face_);
  painter.drawPolygon(PentagonPoints(rect(), corner_cut_), Qt::OddEvenFill);
  // A disabled button keeps its face and shows its text halfway to the face colour, so that a
  // command that cannot be used now does not look like one that can.
  painter.setPen(isEnabled() ? text_ : Blend(text_, face_));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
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
