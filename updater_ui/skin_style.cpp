/*
 * Gives the program's Qt widgets their dark look through a palette, a style sheet for indicators,
 * plain labels and two button classes built on CPolygonButton. SkinButton sets the name and the
 * focus rule, and TitleButton builds on it for the title strip. When a title button is painted, it
 * first asks whether its font has the symbol, then either leaves the work to the base class or
 * draws the rectangle and the lines itself.
 */
#include "updater_ui/skin_style.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "skin/focus_mark.h"

namespace updater_ui::style {

// The three groups share their colours except for WindowText, Text and ButtonText, which dim in
// the disabled group. Each role is set for each group, as a role left out would keep the default
// palette's colour.
QPalette DarkPalette() {
  QPalette palette;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? kDisabledTextColour : kTextColour;
    palette.setColor(group, QPalette::Window, kDialogColour);
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::Base, kControlColour);
    palette.setColor(group, QPalette::AlternateBase, kStripColour);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, kStripColour);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Highlight, kPressedColour);
    palette.setColor(group, QPalette::HighlightedText, kTextColour);
    // The frames and the outlines of radio buttons and check boxes stand out from the black.
    palette.setColor(group, QPalette::Light, kOutlineColour);
    palette.setColor(group, QPalette::Midlight, kOutlineColour);
    palette.setColor(group, QPalette::Mid, kFrameColour);
    palette.setColor(group, QPalette::Dark, kOutlineColour);
    palette.setColor(group, QPalette::Shadow, kDialogColour);
    palette.setColor(group, QPalette::ToolTipBase, kStripColour);
    palette.setColor(group, QPalette::ToolTipText, kTextColour);
    palette.setColor(group, QPalette::PlaceholderText, kDisabledTextColour);
  }
  return palette;
}

QString IndicatorStyleSheet() {
  // The rgb values repeat kTextColour, kDisabledTextColour, kOutlineColour and kVersionColour by
  // hand, so a change to one of those must be made here too. The 10px indicator with a 1px border
  // on both sides is 12px wide, so the 6px radius makes it a full circle. The gradient keeps the
  // dot solid to 0.55 of the radius and fades it out by 0.65.
  return QStringLiteral(
      "QRadioButton, QCheckBox { color: rgb(255,255,255); spacing: 5px; }"
      "QRadioButton:disabled, QCheckBox:disabled { color: rgb(110,112,118); }"
      "QRadioButton::indicator, QCheckBox::indicator { width: 10px; height: 10px;"
      "  border: 1px solid rgb(120,124,132); background: rgb(0,2,6); }"
      "QRadioButton::indicator { border-radius: 6px; }"
      "QRadioButton::indicator:checked { background: qradialgradient(cx:0.5, cy:0.5, radius:0.5, "
      "fx:0.5,"
      "  fy:0.5, stop:0 rgb(255,201,14), stop:0.55 rgb(255,201,14), stop:0.65 rgb(0,2,6)); }"
      "QCheckBox::indicator:checked { background: rgb(255,201,14); border-color: rgb(255,201,14); }"
      "QRadioButton::indicator:disabled, QCheckBox::indicator:disabled { border-color: "
      "rgb(60,62,66); }"
      "QCheckBox::indicator:checked:disabled { background: rgb(110,92,30); }");
}

QLabel* MakeText(QWidget* parent, const char* id, const QString& text, const QColor& foreground,
                 const QColor* background, Qt::Alignment alignment) {
  auto* label = new QLabel(text, parent);
  if (id != nullptr) label->setObjectName(QString::fromLatin1(id));
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, foreground);
  if (background != nullptr) colours.setColor(QPalette::Window, *background);
  label->setPalette(colours);
  // A QLabel does not paint its Window colour by itself; without the fill, the given background
  // would not show.
  label->setAutoFillBackground(background != nullptr);
  label->setAlignment(alignment);
  // The default format guesses, and a text that looks like HTML would be rendered as such; this
  // shows its characters as they are.
  label->setTextFormat(Qt::PlainText);
  return label;
}

SkinButton::SkinButton(const QString& text, const char* id, QWidget* parent)
    : skin::CPolygonButton(text, parent) {
  if (id != nullptr) setObjectName(QString::fromLatin1(id));
  setFocusPolicy(Qt::TabFocus);
}

TitleButton::TitleButton(const QString& symbol, const char* id, QWidget* parent)
    : SkinButton(symbol, id, parent) {
  SetCornerCut(0);  // drawn as a rectangle; the window keeps the cut it was made with
  // Replaces the Tab focus that SkinButton's constructor has just set, so the Tab key passes over
  // the title strip.
  setFocusPolicy(Qt::NoFocus);
}

// Compares whole code points: U+1F5D5 takes two UTF-16 units, and testing either alone would not
// find the glyph. Only the first code point counts, and an empty text has no symbol.
bool TitleButton::FontHasSymbol() const {
  const QList<uint> symbol = text().toUcs4();
  return !symbol.isEmpty() && fontMetrics().inFontUcs4(symbol.front());
}

void TitleButton::paintEvent(QPaintEvent* event) {
  if (FontHasSymbol()) {
    SkinButton::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setPen(QPen(QColor(0, 0, 0), 1));
  painter.setBrush(isDown() ? kPressedColour : kStripColour);
  // A cut of 0 matches SetCornerCut(0), so both ways of painting give the same flat rectangle.
  painter.drawPolygon(skin::PentagonPoints(rect(), 0), Qt::OddEvenFill);
  DrawSymbol(painter);
}

void TitleButton::DrawSymbol(QPainter& painter) const {
  const QColor colour =
      isEnabled() ? kTextColour : skin::DisabledTextColour(kTextColour, kStripColour);
  // The symbol is half the font's height but at least 6 pixels: a height of 20 gives 10, and a
  // height of 9 gives 6 instead of 4.
  const int size = std::max(6, fontMetrics().height() / 2);
  const QRect box(rect().center().x() - size / 2, rect().center().y() - size / 2, size, size);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(colour, 1.4));
  // Only U+2715 is drawn as a cross; any other symbol becomes a bar along the bottom of the box.
  if (text() == QStringLiteral("\u2715")) {
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
  } else {
    // QRect::right() is left + width - 1, so the 1 is added back: a box from 10 with size 10 gets
    // a line from 10 to 20.
    painter.drawLine(QPointF(box.left(), box.bottom()), QPointF(box.right() + 1, box.bottom()));
  }
}

}  // namespace updater_ui::style

namespace updater_ui {

int CaptionHeightForDpi(int dots_per_inch) {
  switch (dots_per_inch) {
    case 96:
      return 32;
    case 120:
      return 40;
    case 144:
      return 48;
    case 168:
      return 56;
    case 192:
      return 64;
    default:
      return 32;
  }
}

}  // namespace updater_ui
