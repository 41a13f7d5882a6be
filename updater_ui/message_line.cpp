/*
 * Shows a plain message wrapped to the label's size and cuts it with an ellipsis when it does not
 * fit, in which case the tooltip carries the whole text. ShownLines works out the visible lines
 * for painting and for the tooltip alike, so the two agree. Text and size both affect the cut, so
 * SetMessage and resizeEvent each refresh the tooltip.
 */
#include "updater_ui/message_line.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace updater_ui {

MessageLine::MessageLine(const char* id, QWidget* parent) : QLabel(parent) {
  if (id != nullptr) setObjectName(QString::fromLatin1(id));
  // Plain text keeps a message containing "<" from being read as markup.
  setTextFormat(Qt::PlainText);
}

void MessageLine::SetMessage(const QString& text) {
  if (text == this->text()) return;  // told once: the same text again is no news
  setText(text);                     // which tells a screen reader of the new name
  UpdateToolTip();
  update();
  emit MessageChanged(text);
}

int MessageLine::MaxLines() const {
  // A height of 50 with a line spacing of 17 gives 2 lines. The outer bound keeps one line in a
  // very low label, and the inner one prevents division by zero.
  return std::max(1, contentsRect().height() / std::max(1, fontMetrics().lineSpacing()));
}

QStringList MessageLine::ShownLines() const {
  const QString whole = text();
  QStringList lines;
  if (whole.isEmpty()) return lines;
  const int width = contentsRect().width();
  const int max_lines = MaxLines();
  QTextLayout layout(whole, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // With room for 2 lines, the second one comes here. simplified() turns line breaks in the rest
    // into spaces, and elidedText leaves a rest that fits uncut.
    if (lines.size() + 1 == max_lines) {
      // The last line that fits takes the rest of the text, cut where it runs out.
      lines << fontMetrics().elidedText(whole.mid(line.textStart()).simplified(), Qt::ElideRight,
                                        width);
      break;
    }
    lines << whole.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

void MessageLine::UpdateToolTip() {
  const QStringList lines = ShownLines();
  // An ellipsis at the end of the last line means a cut only if the message does not end in one
  // itself.
  const bool cut = !lines.isEmpty() && lines.last().endsWith(QChar(0x2026)) &&
                   !text().simplified().endsWith(QChar(0x2026));
  setToolTip(cut ? text() : QString());
}

void MessageLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  const QRect area = contentsRect();
  const int line_height = fontMetrics().lineSpacing();
  const Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
  int top = area.top();
  // Drawn line by line instead of by QLabel, which would not shorten the text. Only the horizontal
  // alignment is honoured; lines start at the top.
  for (const QString& line : ShownLines()) {
    painter.drawText(QRect(area.left(), top, area.width(), line_height), across | Qt::AlignTop,
                     line);
    top += line_height;
  }
}

void MessageLine::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateToolTip();
}

}  // namespace updater_ui
