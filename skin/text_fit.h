#pragma once

#include <QString>

class QWidget;

namespace skin {

// Which way a control of a fixed layout may widen when its text (a translation, a larger font)
// does not fit: the edge it keeps, or its centre.
enum class Growth { kKeepLeft, kKeepRight, kKeepCentre };

// The width `widget` needs to show `text` on one line in its own font, with `padding` pixels
// on each side.
int NeededWidth(const QWidget* widget, const QString& text, int padding = 0);

// Whether `text` shows whole in `widget`: on one line with `padding` on each side or, for a
// word-wrapping label, on the lines its height holds.
bool TextFits(const QWidget* widget, const QString& text, int padding = 0);

// Makes `text` show whole in `widget`, a control placed at a fixed spot of its parent: the
// control widens as `growth` says, up to the parent's edges and the nearest sibling in its way
// (hidden siblings and the backdrops that hold the control are no obstacle); where that is not
// enough its font shrinks, down to three quarters of its size. A text that fits changes nothing.
void FitText(QWidget* widget, const QString& text, Growth growth, int padding = 0);

}  // namespace skin
