#include "desktop/skinned_window.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include "skin/title_strip.h"

namespace desktop {

SkinnedWindow::SkinnedWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  auto* title_menu = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  title_menu->setContext(Qt::WindowShortcut);
  connect(title_menu, &QShortcut::activated, this, &SkinnedWindow::ShowTitleMenu);
}

void SkinnedWindow::SetTitleStrip(int height, const QColor& colour) {
  strip_height_ = height;
  strip_colour_ = colour;
  update(0, 0, width(), height);
}

void SkinnedWindow::ShowTitleMenu() {
  CreateTitleMenu()->exec(mapToGlobal(QPoint(0, strip_height_)));
}

void SkinnedWindow::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, width(), strip_height_), strip_colour_);
}

void SkinnedWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton &&
      skin::InTitleStrip(rect(), 0, strip_height_, event->position().toPoint())) {
    skin::StartWindowMove(this);
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void SkinnedWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (!skin::InTitleStrip(rect(), 0, strip_height_, event->pos())) {
    QWidget::contextMenuEvent(event);
    return;
  }
  CreateTitleMenu()->exec(event->globalPos());
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();  // neither closes the window
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace desktop
