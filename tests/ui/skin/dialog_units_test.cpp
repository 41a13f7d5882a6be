/*
 * Checks the conversion of dialog units to pixels, the font that supplies the base units, and the
 * title strip's hit test and window move.
 */
#include "skin/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

#include "skin/title_strip.h"

namespace {

using skin::DialogUnits;

TEST(DialogUnits, ScalesAndRoundsLikeTheDialogManager) {
  // X scales by base_x / 4 and Y by base_y / 8, so here 4 units across give 6 pixels and 8 units
  // down give 13.
  const DialogUnits units(6, 13);
  EXPECT_EQ(units.X(4), 6);
  EXPECT_EQ(units.X(1), 2);    // 1.5 rounds up
  EXPECT_EQ(units.X(3), 5);    // 4.5
  EXPECT_EQ(units.X(-1), -2);  // half away from zero
  EXPECT_EQ(units.Y(8), 13);
  EXPECT_EQ(units.Y(1), 2);  // 1.625
  EXPECT_EQ(units.Y(3), 5);  // 4.875
  EXPECT_EQ(units.X(360), 540);
  // Each value is rounded on its own: 27 * 6 / 4 = 40.5 gives 41, 2 * 13 / 8 = 3.25 gives 3, and
  // 291 * 6 / 4 = 436.5 gives 437.
  EXPECT_EQ(units.Rect(27, 2, 291, 8), QRect(41, 3, 437, 13));
}

TEST(DialogUnits, BaseUnitsFromTheFont) {
  const QFont font = skin::DialogFont(9, false);
  const QFontMetrics metrics(font);
  const DialogUnits units(font);
  const double average =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
  // Rounding to a whole number moves the average by at most one half; the tiny extra absorbs
  // floating-point error.
  EXPECT_NEAR(units.base_x(), average, 0.5 + 1e-9);
  EXPECT_GT(units.base_x(), 0);
  EXPECT_EQ(units.base_y(), metrics.height());
}

TEST(DialogUnits, DialogFontFallsBackToTheDesktopSansSerif) {
  const QFont bold = skin::DialogFont(14, true);
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(bold.pointSize(), 14);
  // The expected family depends on the fonts installed on the machine, so one of the two branches
  // runs.
  if (QFontDatabase::hasFamily("Segoe UI")) {
    EXPECT_EQ(bold.family(), "Segoe UI");
  } else {
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    EXPECT_EQ(bold.family(), system.isEmpty() ? QString("Sans Serif") : system);
  }
  EXPECT_FALSE(skin::DialogFont(9, false).bold());
}

TEST(TitleStrip, PressesInsideTheStrip) {
  const QRect client(0, 0, 540, 215);
  struct Case {
    int border;
    int height;
    QPoint pos;
    bool inside;
  } const cases[] = {
      {0, 32, {0, 0}, true},    {0, 32, {539, 31}, true},  {0, 32, {0, 32}, false},
      {0, 32, {540, 5}, false}, {4, 32, {0, 3}, false},    {4, 32, {0, 4}, true},
      {4, 32, {535, 10}, true}, {4, 32, {536, 10}, false}, {0, 48, {100, 47}, true},
      {0, 32, {-1, 5}, false},
  };
  // The height is exclusive: without a border, row 31 of 32 is inside and row 32 is not. A border
  // of 4 moves the top to row 4 and the last column to 535, yet column 0 still counts as inside.
  for (const Case& c : cases) {
    EXPECT_EQ(skin::InTitleStrip(client, c.border, c.height, c.pos), c.inside)
        << c.pos.x() << "," << c.pos.y() << " border " << c.border << " height " << c.height;
  }
}

TEST(TitleStrip, MoveNeedsAWindow) {
  EXPECT_FALSE(skin::StartWindowMove(nullptr));
  QWidget hidden;  // never shown: no window handle yet
  EXPECT_FALSE(skin::StartWindowMove(&hidden));
}

}  // namespace
