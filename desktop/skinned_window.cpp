#include "desktop/skinned_window.h"

#include <QAbstractButton>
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
  // The title menu (Close, About) from the keyboard: Alt+Space, the Menu key, Shift+F10.
  for (const QKeySequence& keys :
       {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::Key_Menu),
        QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* title_menu = new QShortcut(keys, this);
    title_menu->setContext(Qt::WindowShortcut);
    connect(title_menu, &QShortcut::activated, this, &SkinnedWindow::ShowTitleMenu);
  }
}

void SkinnedWindow::showEvent(QShowEvent* event) {
  // A button whose face is an icon or a sign says in its tool tip what it does: the name a
  // screen reader reads for it.
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (button->toolTip().isEmpty() && !button->accessibleName().isEmpty() &&
        button->accessibleName() != button->text()) {
      button->setToolTip(button->accessibleName());
    }
  }
  QWidget::showEvent(event);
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
      // Enter presses the focused button, as Space does; it never closes the window.
      if (auto* button = qobject_cast<QAbstractButton*>(focusWidget());
          button != nullptr && button->isEnabled() && button->isVisible()) {
        button->click();
      }
      event->accept();
      return;
    case Qt::Key_Escape:
      event->accept();  // it does not close the window
      return;
    default:
      break;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace desktop
