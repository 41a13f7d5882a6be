/*
 * Hands a window drag to the platform through the top-level window's native handle, and decides
 * which presses count as being on the title strip.
 */
#include "skin/title_strip.h"

#include <QWidget>
#include <QWindow>

namespace skin {

bool StartWindowMove(QWidget* window) {
  if (window == nullptr) return false;
  // The handle is null until the top-level widget has a native window.
  QWindow* handle = window->window()->windowHandle();
  return handle != nullptr && handle->startSystemMove();
}

bool InTitleStrip(const QRect& client, int border, int height, const QPoint& pos) {
  const int left = client.left();
  const int right = client.left() + client.width() - border;  // exclusive
  const int top = client.top() + border;
  const int bottom = client.top() + height;  // exclusive
  return pos.x() >= left && pos.x() < right && pos.y() >= top && pos.y() < bottom;
}

}  // namespace skin
