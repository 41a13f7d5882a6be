/*
 * Makes a text fit a control of a fixed layout, first by widening the control into free room and
 * then by shrinking its font. FitText returns at once when TextFits agrees; otherwise Room finds
 * the limits at the widget's height, Widen moves the edges within them, and the font loop asks
 * TextFits again after each step. Widths are measured in the widget's current font, and the text
 * is only measured here, not set on the widget.
 */
#include "skin/text_fit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <climits>

namespace skin {
namespace {

// How far the font may shrink, as a share of its size.
constexpr double kSmallestFontShare = 0.75;
// From 10 pt the steps are 9.5, 9.03, 8.57, 8.15 and 7.74; the next, 7.35, is below the limit of
// 7.5 and is not taken.
constexpr double kFontStep = 0.95;

// Whether `sibling` stands in the way of `widget`: shown, and not a backdrop holding it.
bool Obstacle(const QWidget* sibling, const QWidget* widget) {
  if (sibling == widget || sibling->isHidden() || !sibling->isWidgetType()) return false;
  if (sibling->isWindow()) return false;
  return !sibling->geometry().contains(widget->geometry());
}

// The room `widget` may take, left and right, at its own height: from the parent's edges to
// the nearest obstacles beside it.
std::pair<int, int> Room(const QWidget* widget) {
  const QWidget* parent = widget->parentWidget();
  const QRect own = widget->geometry();
  if (parent == nullptr) return {own.left(), own.right() + 1};
  int left = 0;
  int right = parent->width();
  for (const QObject* child : parent->children()) {
    const auto* sibling = qobject_cast<const QWidget*>(child);
    if (sibling == nullptr || !Obstacle(sibling, widget)) continue;
    const QRect other = sibling->geometry();
    if (other.bottom() < own.top() || other.top() > own.bottom()) continue;  // not beside it
    // QRect::right() is the last pixel inside, so the exclusive edge is one more. A sibling that
    // overlaps the widget horizontally limits neither side.
    if (other.left() >= own.right() + 1) right = std::min(right, other.left());
    if (other.right() < own.left()) left = std::max(left, other.right() + 1);
  }
  return {left, right};
}

// Widens `widget` towards `needed` within [left, right), keeping what `growth` says.
void Widen(QWidget* widget, int needed, Growth growth, int left, int right) {
  QRect box = widget->geometry();
  const int width = std::min(needed, right - left);
  // A control is never narrowed here. Past this line width is at most right - left, which gives
  // the clamp below a valid range.
  if (width <= box.width()) return;
  switch (growth) {
    case Growth::kKeepLeft:
      box.setRight(std::min(box.left() + width, right) - 1);
      break;
    case Growth::kKeepRight:
      box.setLeft(std::max(box.right() + 1 - width, left));
      break;
    case Growth::kKeepCentre: {
      const int centre = box.left() + box.width() / 2;
      // A box at 100 that is 40 wide has its centre at 120; widened to 60 it starts at 90, unless
      // a limit pushes it aside.
      int start = std::clamp(centre - width / 2, left, right - width);
      box.setLeft(start);
      box.setWidth(width);
      break;
    }
  }
  widget->setGeometry(box);
}

}  // namespace

int NeededWidth(const QWidget* widget, const QString& text, int padding) {
  int width = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    width = std::max(width, widget->fontMetrics().horizontalAdvance(line));
  }
  const auto* label = qobject_cast<const QLabel*>(widget);
  const int margins = label != nullptr ? 2 * label->margin() + label->contentsMargins().left() +
                                             label->contentsMargins().right()
                                       : 0;
  return width + 2 * padding + margins;
}

bool TextFits(const QWidget* widget, const QString& text, int padding) {
  const auto* label = qobject_cast<const QLabel*>(widget);
  if (label != nullptr && label->wordWrap()) {
    const QRect room = label->contentsRect();
    const QRect used = label->fontMetrics().boundingRect(
        QRect(0, 0, room.width(), INT_MAX), Qt::TextWordWrap | int(label->alignment()), text);
    return used.width() <= room.width() && used.height() <= room.height();
  }
  return NeededWidth(widget, text, padding) <= widget->width();
}

void FitText(QWidget* widget, const QString& text, Growth growth, int padding) {
  if (TextFits(widget, text, padding)) return;
  const auto [left, right] = Room(widget);
  Widen(widget, NeededWidth(widget, text, padding), growth, left, right);
  const qreal smallest = widget->font().pointSizeF() * kSmallestFontShare;
  while (!TextFits(widget, text, padding)) {
    QFont font = widget->font();
    const qreal size = font.pointSizeF() * kFontStep;
    // Tested before the font is set, so the limit is not undershot. A font sized in pixels has a
    // point size of -1, and -0.95 < -0.75 ends the loop at once.
    if (size < smallest) return;
    font.setPointSizeF(size);
    widget->setFont(font);
  }
}

}  // namespace skin
