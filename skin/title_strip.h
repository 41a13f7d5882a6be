#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace skin {

// Starts the window system's interactive move of `window` (X11 and Wayland), as a press on a
// caption bar would. Returns false when the platform cannot move it.
bool StartWindowMove(QWidget* window);

// Whether a press at `pos` (window coordinates) falls into a title strip `height` pixels high
// that spans the window's width less `border` on the right and starts `border` below the top.
bool InTitleStrip(const QRect& client, int border, int height, const QPoint& pos);

}  // namespace skin
