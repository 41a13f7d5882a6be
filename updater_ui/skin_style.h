#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "skin/colours.h"
#include "skin/polygon_button.h"

// The colours and the small building blocks of burnbox's dark skin.
namespace updater_ui::style {

inline constexpr QColor kStripColour = skin::kTitleStripColour;  // title strip and title field
inline constexpr QColor kControlColour = skin::kDarkFaceColour;  // background of the texts
inline constexpr QColor kDialogColour{0, 0, 0};                  // the window's own background
inline constexpr QColor kVersionColour{255, 201, 14};            // the version fields' text
inline constexpr QColor kTextColour{255, 255, 255};
inline constexpr QColor kDisabledTextColour{110, 112, 118};
inline constexpr QColor kFrameColour = skin::kFrameColour;
inline constexpr QColor kOutlineColour{120, 124, 132};
inline constexpr QColor kPressedColour{111, 101, 49};

// The dark palette of the window and of the engineering panel's standard controls.
QPalette DarkPalette();

// The style sheet of the panel's radio buttons and check boxes: their indicators outlined and
// filled in the skin's colours, which the platform's style would draw black on black.
QString IndicatorStyleSheet();

// A static text: `text` in `foreground`, over `background` when given (transparent when not).
QLabel* MakeText(QWidget* parent, const char* id, const QString& text, const QColor& foreground,
                 const QColor* background,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

// The skin's push button: a CPolygonButton (its text dims while it is disabled and a dotted mark
// shows its keyboard focus) that takes the focus by Tab only, as the window's buttons do.
class SkinButton : public skin::CPolygonButton {
  Q_OBJECT

 public:
  SkinButton(const QString& text, const char* id, QWidget* parent);
};

// A button of the title strip ("\U0001F5D5" minimise, "\u2715" close): a flat rectangle in the
// strip's colour. Where the font has no glyph for its symbol, the symbol is drawn as lines, so
// the button never shows a missing-glyph box.
class TitleButton : public SkinButton {
  Q_OBJECT

 public:
  TitleButton(const QString& symbol, const char* id, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool FontHasSymbol() const;
  void DrawSymbol(QPainter& painter) const;
};

}  // namespace updater_ui::style

namespace updater_ui {

// The title strip's height in pixels for the screen's dots per inch: 96 -> 32, 120 -> 40,
// 144 -> 48, 168 -> 56, 192 -> 64; any other value keeps 32.
int CaptionHeightForDpi(int dots_per_inch);

}  // namespace updater_ui
