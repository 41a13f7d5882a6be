#pragma once

#include <QColor>
#include <QPolygon>

class QPainter;

namespace skin {

// The contrast ratio of two colours by their relative luminance (1:1 for equal colours up to
// 21:1 for black on white), as the readability of a text on its background is judged.
double ContrastRatio(const QColor& a, const QColor& b);

// The colour of a disabled control's text: dimmed halfway towards `background`, but never below
// a contrast of 3:1 on it, so a command that cannot be used now still reads.
QColor DisabledTextColour(const QColor& text, const QColor& background);

// The keyboard focus mark of the drawn controls: a one-pixel dotted outline along `outline`,
// every other pixel in `colour` over a solid line in `under`, so it shows on any picture beneath.
void DrawFocusMark(QPainter& painter, const QPolygon& outline, const QColor& colour,
                   const QColor& under);

}  // namespace skin
