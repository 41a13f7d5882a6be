#include "desktop/skinned_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <mutex>

#include "skin/title_strip.h"

namespace desktop {
namespace {

// A skinned window is the program's window to a screen reader (a frame named by its title),
// not the anonymous filler a plain widget would be.
QAccessibleInterface* WindowFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("desktop::SkinnedWindow")) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

void InstallWindowFactory() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&WindowFactory); });
}

}  // namespace

SkinnedWindow::SkinnedWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  InstallWindowFactory();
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
