/*
 * Tests the five-cornered button on four counts: its outline points, its colours, its window mask
 * and the clicks it accepts. The fixture puts a 100 x 30 button at the origin of a larger green
 * window, so button and window coordinates agree. Painting and mask are checked apart, because
 * SetCornerCut changes the first and leaves the second alone.
 */
#include "skin/polygon_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "test_support.h"

namespace {

using skin::CPolygonButton;
using skin::PentagonPoints;

TEST(PolygonButton, PentagonPoints) {
  // Right and bottom edges lie at x + width = 100 and y + height = 30, left and top one pixel
  // outside at -1. The cut of 12 then gives (-1 + 12, 30) = (11, 30) and (-1, 30 - 12) = (-1, 18).
  EXPECT_EQ(
      PentagonPoints(QRect(0, 0, 100, 30), 12),
      QPolygon({QPoint(11, 30), QPoint(100, 30), QPoint(100, -1), QPoint(-1, -1), QPoint(-1, 18)}));
  // Without a cut: the rectangle grown by one pixel to the top and the left.
  EXPECT_EQ(
      PentagonPoints(QRect(0, 0, 100, 30), 0),
      QPolygon({QPoint(-1, 30), QPoint(100, 30), QPoint(100, -1), QPoint(-1, -1), QPoint(-1, 30)}));
  // An offset rectangle: left 4, top 6, right 15, bottom 27, so the cut of 3 gives (7, 27) and (4,
  // 24).
  EXPECT_EQ(PentagonPoints(QRect(5, 7, 10, 20), 3),
            QPolygon({QPoint(7, 27), QPoint(15, 27), QPoint(15, 6), QPoint(4, 6), QPoint(4, 24)}));
}

class PolygonButtonTest : public ::testing::Test {
 protected:
  PolygonButtonTest() : button(QStringLiteral("Update"), &window) {
    QPalette colours = window.palette();
    colours.setColor(QPalette::Window, kBehind);
    window.setPalette(colours);
    window.resize(120, 40);
    button.setGeometry(0, 0, 100, 30);
    // Showing the window shows the button too, as it is already a child.
    window.show();
  }

  static constexpr QColor kBehind{0, 200, 0};
  static constexpr QColor kFace{35, 42, 50};
  static constexpr QColor kPressed{111, 101, 49};
  // Must stay declared before the button: it is the button's parent, and the button has to be
  // destroyed first so that the window does not delete a member.
  QWidget window;
  CPolygonButton button;
};

TEST_F(PolygonButtonTest, FaceInsideTheCutCornerOutside) {
  const QImage picture = skin_test::Grab(button);
  EXPECT_EQ(picture.pixel(50, 2), kFace.rgb());
  EXPECT_EQ(picture.pixel(98, 28), kFace.rgb());
  EXPECT_EQ(picture.pixel(1, 1), kFace.rgb());
  // The cut runs along y = x + 19, from (-1, 18) to (11, 30). At x = 1 it passes y = 20 and at x =
  // 5 it passes y = 24, so both samples lie below it.
  EXPECT_NE(picture.pixel(1, 28), kFace.rgb());  // in the cut corner
  EXPECT_NE(picture.pixel(5, 27), kFace.rgb());
  EXPECT_FALSE(button.mask().contains(QPoint(1, 28)));
  EXPECT_TRUE(button.mask().contains(QPoint(50, 15)));
  EXPECT_TRUE(button.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(button.mask().contains(QPoint(99, 29)));
  skin_test::SaveScreenshot(button, "polygon-button");
}

TEST_F(PolygonButtonTest, PressedFillWhileDown) {
  button.setDown(true);
  const QImage picture = skin_test::Grab(button);
  EXPECT_EQ(picture.pixel(50, 3), kPressed.rgb());
  EXPECT_NE(picture.pixel(1, 28), kPressed.rgb());
  skin_test::SaveScreenshot(button, "polygon-button-pressed");
}

TEST_F(PolygonButtonTest, TextCentredInItsColour) {
  button.SetTextColor(QColor(255, 255, 255));
  const QImage picture = skin_test::Grab(button);
  QRect text_box;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // The face has a red value of 35, so 128 separates white text from it. Uniting with the
      // initial null rectangle yields the first pixel's own square.
      if (qRed(picture.pixel(x, y)) > 128) text_box |= QRect(x, y, 1, 1);  // the text's core
    }
  }
  ASSERT_FALSE(text_box.isEmpty());
  // The middle of a 100 x 30 button, with 3 pixels of slack because letter shapes are not
  // symmetric.
  EXPECT_NEAR(text_box.center().x(), 50, 3);
  EXPECT_NEAR(text_box.center().y(), 15, 3);
}

// The brightest text pixel of a grab: white text shows white when enabled, dimmed when not.
int BrightestRed(const QImage& picture) {
  int brightest = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x)
      brightest = std::max(brightest, qRed(picture.pixel(x, y)));
  }
  return brightest;
}

TEST_F(PolygonButtonTest, DisabledTextIsDimmed) {
  button.SetTextColor(QColor(255, 255, 255));
  EXPECT_GT(BrightestRed(skin_test::Grab(button)), 240);
  button.setEnabled(false);
  const QImage picture = skin_test::Grab(button);
  EXPECT_LT(BrightestRed(picture), 160);
  EXPECT_EQ(picture.pixel(50, 3), kFace.rgb());
  skin_test::SaveScreenshot(button, "polygon-button-disabled");
}

TEST_F(PolygonButtonTest, CornerCutChangesTheDrawingOnly) {
  button.SetCornerCut(0);
  EXPECT_EQ(button.corner_cut(), 0);
  EXPECT_FALSE(button.mask().contains(QPoint(1, 28)));  // the window keeps its cut
  // Drawn into an image of its own, the button fills the whole rectangle now.
  QImage picture(button.size(), QImage::Format_RGB32);
  picture.fill(kBehind);
  // render() respects a widget's mask by default, which would keep the corner of the image green.
  button.clearMask();
  button.render(&picture);
  EXPECT_EQ(picture.pixel(1, 28), kFace.rgb());
  EXPECT_EQ(picture.pixel(0, 29), kFace.rgb());
  // Resizing to the current size sends no resize event, hence the detour through a height of 31.
  button.resize(100, 31);
  button.resize(100, 30);  // the mask is made again, with the cut of 12
  EXPECT_FALSE(button.mask().contains(QPoint(1, 28)));
  skin_test::SaveScreenshot(window, "polygon-button-cut-0-in-window");
}

TEST_F(PolygonButtonTest, ClicksOnlyInsideThePentagon) {
  QSignalSpy clicked(&button, &CPolygonButton::clicked);
  // Sent straight to the widget, this click bypasses the mask, so the button's own hit test has to
  // refuse it.
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(1, 28));
  EXPECT_EQ(clicked.count(), 0);
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
  EXPECT_EQ(clicked.count(), 1);
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(99, 29));
  EXPECT_EQ(clicked.count(), 2);
  // Through the window, as the window system delivers them: the cut corner is not the button's.
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 28));
  EXPECT_EQ(clicked.count(), 2);
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 15));
  EXPECT_EQ(clicked.count(), 3);
}

}  // namespace
