/*
 * Drives the slider by keys, wheel, mouse and the accessibility interface, and checks both what it
 * draws and what it reports. The fixture appends each Scrolled signal to `moves` as a code and a
 * position, and the input tests compare that list with the expected sequence. setValue and
 * setRange are not reported, so a test can choose its starting value without disturbing the list.
 * Drawing tests take their coordinates from ThumbRect and ChannelRect and look up colours in a
 * grab.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <utility>
#include <vector>

#include "skin/custom_draw_slider.h"
#include "test_support.h"

namespace {

using skin::CCustomDrawSliderCtrl;
using skin::ScrollCode;

constexpr QColor kAmber{255, 192, 46};
// Expected in three places: the tick marks, the channel's inner frame and the second colour of the
// checkerboard thumb.
constexpr QRgb kFrame = qRgb(0x44, 0x45, 0x47);

class SliderTest : public ::testing::Test {
 protected:
  SliderTest() {
    QPalette colours = slider.palette();
    // The channel's outer frame is expected in this same colour, as NoTicksWithoutTheFlag checks.
    colours.setColor(QPalette::Window, QColor(0, 2, 6));
    slider.setPalette(colours);
    slider.setRange(0, 6);
    // A page is as long as a line step here, so only the scroll code tells the two apart.
    slider.setPageStep(1);
    slider.SetColor(kAmber);
    slider.resize(160, 24);
    slider.show();
    connect_scrolled();
  }

  void connect_scrolled() {
    QObject::connect(&slider, &CCustomDrawSliderCtrl::Scrolled,
                     [this](ScrollCode code, int position) {
                       // The value has followed the move by the time it is reported.
                       EXPECT_EQ(slider.value(), position);
                       moves.emplace_back(code, position);
                     });
  }

  // `angle` is in eighths of a degree, 120 to a usual wheel notch. sendEvent delivers at once, so
  // `moves` is up to date on return.
  void Wheel(int angle) {
    const QPointF at = slider.rect().center();
    QWheelEvent event(at, slider.mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&slider, &event);
  }

  QPoint ThumbCentre() const { return slider.ThumbRect().center(); }

  // The x where mark i of the channel's tick marks starts and ends (exclusive).
  std::pair<int, int> Mark(int i) const {
    // Mark centres are spread evenly between points 7.5 pixels inside either end. With a channel
    // at x = 10, 140 wide, and a maximum of 6, x0 is 17.5 and the step 125 / 6 = 20.83, so mark 1
    // covers 37 up to but not including 40. This holds only for a range that starts at 0 and has a
    // maximum above 0.
    const QRect c = slider.ChannelRect();
    const double x0 = c.x() + 7.5;
    const double step = ((c.x() + c.width() - 7.5) - x0) / slider.maximum();
    return {static_cast<int>(x0 - 1 + i * step), static_cast<int>(x0 + 2 + i * step)};
  }

  CCustomDrawSliderCtrl slider;
  std::vector<std::pair<ScrollCode, int>> moves;
};

using Moves = std::vector<std::pair<ScrollCode, int>>;

TEST_F(SliderTest, SevenTickMarksAtTheirPositions) {
  slider.show_ticks = true;
  const QRect c = slider.ChannelRect();
  EXPECT_EQ(Mark(0).first, c.x() + 6);               // centred 7.5 pixels inside the left end
  EXPECT_EQ(Mark(6).second, c.x() + c.width() - 6);  // and 7.5 inside the right end
  // A row below the channel crosses only the marks (and the thumb, which covers one mark).
  const int row = c.y() + c.height() + 1;
  // Each thumb position hides one mark. Value 3 leaves all but the middle one visible and value 0
  // all but the first, so together the passes see all seven.
  for (int value : {3, 0}) {
    slider.setValue(value);
    const QImage picture = skin_test::Grab(slider);
    const QRect thumb = slider.ThumbRect();
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < picture.width(); ++x) {
      if (x >= thumb.x() && x < thumb.x() + thumb.width()) continue;
      if (picture.pixel(x, row) != kFrame) continue;
      // Runs are half-open, so a pixel continues the last run when that run's end equals x: frame
      // pixels at 40, 41 and 42 grow {40, 41} into {40, 43}.
      if (!runs.empty() && runs.back().second == x) {
        ++runs.back().second;
      } else {
        runs.emplace_back(x, x + 1);
      }
    }
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i <= 6; ++i) {
      if (i != value) expected.push_back(Mark(i));
    }
    EXPECT_EQ(runs, expected) << "thumb at " << value;
    if (value == 3) skin_test::SaveScreenshot(slider, "slider-ticks");
  }
}

TEST_F(SliderTest, NoTicksWithoutTheFlag) {
  const QRect c = slider.ChannelRect();
  // Moves the thumb to the far end, so that it cannot cover the place of mark 0 sampled below.
  slider.setValue(6);
  const QImage picture = skin_test::Grab(slider);
  EXPECT_NE(picture.pixel(Mark(0).first + 1, c.y() + c.height() + 1), kFrame);
  // The channel: the outer frame, then the inner frame in the frame colour.
  EXPECT_EQ(picture.pixel(c.x() + 20, c.y()), qRgb(0, 2, 6));
  EXPECT_EQ(picture.pixel(c.x() + 20, c.y() + 1), kFrame);
  EXPECT_EQ(picture.pixel(c.x() + 20, c.y() + c.height() - 2), kFrame);
  EXPECT_EQ(picture.pixel(c.x() + 20, c.y() + c.height() - 1), qRgb(0, 2, 6));
  skin_test::SaveScreenshot(slider, "slider");
}

// The colours inside the thumb's circle, its outline left out.
QSet<QRgb> ThumbColours(CCustomDrawSliderCtrl& slider) {
  const QImage picture = skin_test::Grab(slider);
  const QPoint centre = slider.ThumbRect().center();
  QSet<QRgb> colours;
  // A 9 x 9 square, whose corners are about 5.7 pixels from the centre. A plain thumb yields one
  // colour in the set, a checkerboard two.
  for (int y = centre.y() - 4; y <= centre.y() + 4; ++y) {
    for (int x = centre.x() - 4; x <= centre.x() + 4; ++x) colours.insert(picture.pixel(x, y));
  }
  return colours;
}

TEST_F(SliderTest, CheckerboardThumbWhilePressed) {
  slider.setValue(2);
  EXPECT_EQ(ThumbColours(slider), QSet<QRgb>({kAmber.rgb()}));
  skin_test::SaveScreenshot(slider, "slider-thumb-released");

  // Sets the pressed state without a mouse, so neither hover nor focus is needed for the pattern.
  slider.setSliderDown(true);
  EXPECT_EQ(ThumbColours(slider), QSet<QRgb>({kAmber.rgb(), kFrame}));
  // The pattern's origin is (right mod 8, top mod 8): base colour where x + y is odd from there.
  const QImage picture = skin_test::Grab(slider);
  const QRect thumb = slider.ThumbRect();
  const QPoint origin((thumb.x() + thumb.width()) % 8, thumb.y() % 8);
  const QPoint centre = thumb.center();
  for (int y = centre.y() - 3; y <= centre.y() + 3; ++y) {
    for (int x = centre.x() - 3; x <= centre.x() + 3; ++x) {
      // For a thumb at x = 50, 13 wide, with its top at 5, the origin is (63 % 8, 5) = (7, 5);
      // pixel (50, 5) then gives 43, which is odd, so base colour. Comparing with 0 also covers
      // negative odd sums, whose remainder is -1.
      const bool base = ((x - origin.x()) + (y - origin.y())) % 2 != 0;
      EXPECT_EQ(picture.pixel(x, y), base ? kAmber.rgb() : kFrame) << x << "," << y;
    }
  }
  skin_test::SaveScreenshot(slider, "slider-thumb-pressed");
  slider.setSliderDown(false);
  EXPECT_EQ(ThumbColours(slider), QSet<QRgb>({kAmber.rgb()}));
}

TEST_F(SliderTest, CheckerboardThumbWhileFocusedOrHovered) {
  slider.activateWindow();
  // Keyboard focus takes effect only in an active window, so activation has to be complete before
  // setFocus is checked. The wait ends as soon as the window is active; 60000 ms is only the
  // limit.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&slider, 60000));
  slider.setFocus();
  ASSERT_TRUE(slider.hasFocus());
  EXPECT_EQ(ThumbColours(slider), QSet<QRgb>({kAmber.rgb(), kFrame}));
  skin_test::SaveScreenshot(slider, "slider-thumb-focused");
  // Focus alone brings out the checkerboard, so it has to go before hovering can be tested by
  // itself.
  slider.clearFocus();
  EXPECT_EQ(ThumbColours(slider), QSet<QRgb>({kAmber.rgb()}));

  QTest::mouseMove(&slider, ThumbCentre());
  EXPECT_TRUE(slider.ThumbHighlighted());
  EXPECT_EQ(ThumbColours(slider), QSet<QRgb>({kAmber.rgb(), kFrame}));
  // The value is still 0, with the thumb at the left, so this point near the right edge is off it.
  QTest::mouseMove(&slider, QPoint(slider.width() - 3, 2));
  EXPECT_FALSE(slider.ThumbHighlighted());
}

TEST_F(SliderTest, GreyAndOutlineColours) {
  slider.SetColor(QColor(127, 127, 127));
  EXPECT_EQ(slider.base_colour(), QColor(127, 127, 127));
  // Two thirds of 127 is about 85. A grey has no hue, so the channels must stay equal.
  EXPECT_NEAR(slider.outline_colour().red(), 85, 1);
  EXPECT_EQ(slider.outline_colour().red(), slider.outline_colour().blue());
  const QColor amber_outline = skin::DarkenedByAThird(kAmber);
  // Amber's lightness is (255 + 46) / 2 / 255 = 0.59, so the outline should come to about 0.394
  // with its hue kept.
  EXPECT_NEAR(amber_outline.lightnessF(), kAmber.lightnessF() * 0.667, 0.01);
  EXPECT_NEAR(amber_outline.hslHueF(), kAmber.hslHueF(), 0.01);
  slider.setEnabled(false);
  skin_test::SaveScreenshot(slider, "slider-grey-disabled");
}

TEST_F(SliderTest, KeysReportTheirScrollCodes) {
  slider.setValue(3);
  QTest::keyClick(&slider, Qt::Key_Right);
  QTest::keyClick(&slider, Qt::Key_Left);
  QTest::keyClick(&slider, Qt::Key_Left);
  QTest::keyClick(&slider, Qt::Key_End);
  QTest::keyClick(&slider, Qt::Key_Right);  // at the end: reported, the value stays
  QTest::keyClick(&slider, Qt::Key_Home);
  QTest::keyClick(&slider, Qt::Key_PageUp);
  QTest::keyClick(&slider, Qt::Key_PageDown);
  // Every key gives two entries, its own code and then kEndScroll at the same position, so eight
  // keys make sixteen. End reports kBottom with the maximum and Home kTop with the minimum, while
  // PageUp raises the value and counts as kPageRight.
  const Moves expected{
      {ScrollCode::kLineRight, 4}, {ScrollCode::kEndScroll, 4}, {ScrollCode::kLineLeft, 3},
      {ScrollCode::kEndScroll, 3}, {ScrollCode::kLineLeft, 2},  {ScrollCode::kEndScroll, 2},
      {ScrollCode::kBottom, 6},    {ScrollCode::kEndScroll, 6}, {ScrollCode::kLineRight, 6},
      {ScrollCode::kEndScroll, 6}, {ScrollCode::kTop, 0},       {ScrollCode::kEndScroll, 0},
      {ScrollCode::kPageRight, 1}, {ScrollCode::kEndScroll, 1}, {ScrollCode::kPageLeft, 0},
      {ScrollCode::kEndScroll, 0},
  };
  EXPECT_EQ(moves, expected);
}

TEST_F(SliderTest, WheelNotchesAreLineSteps) {
  slider.setValue(3);
  Wheel(120);
  Wheel(-240);
  Wheel(60);  // half a notch: nothing yet
  // One move from the first notch and two from the double one. The half notch is kept and
  // completes a step with the next 60. Unlike keys, the wheel sends no kEndScroll.
  EXPECT_EQ(moves.size(), 3u);
  Wheel(60);
  const Moves expected{{ScrollCode::kLineRight, 4},
                       {ScrollCode::kLineLeft, 3},
                       {ScrollCode::kLineLeft, 2},
                       {ScrollCode::kLineRight, 3}};
  EXPECT_EQ(moves, expected);
}

TEST_F(SliderTest, DragReportsTrackingThenTheReleasePosition) {
  slider.setValue(1);
  const QPoint grip = ThumbCentre();
  // The distance between the middle columns of marks 1 and 4, three steps. Moving the pointer this
  // far from the grip point should carry the thumb from 1 to 4.
  const int to_four = Mark(4).first + 1 - (Mark(1).first + 1);
  QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, grip);
  EXPECT_TRUE(slider.isSliderDown());
  QTest::mouseMove(&slider, grip + QPoint(to_four / 2, 0));
  QTest::mouseMove(&slider, grip + QPoint(to_four, 0));
  QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, grip + QPoint(to_four, 0));
  EXPECT_FALSE(slider.isSliderDown());
  EXPECT_EQ(slider.value(), 4);
  // Guards the index size() - 3 below, which would wrap around on a shorter list. The number of
  // tracking reports is left open.
  ASSERT_GE(moves.size(), 3u);
  // All but the last two entries; written as i + 2 so that nothing is subtracted from an unsigned
  // size.
  for (size_t i = 0; i + 2 < moves.size(); ++i) EXPECT_EQ(moves[i].first, ScrollCode::kThumbTrack);
  EXPECT_EQ(moves[moves.size() - 3].second, 4);
  EXPECT_EQ(moves[moves.size() - 2], std::make_pair(ScrollCode::kThumbPosition, 4));
  EXPECT_EQ(moves.back(), std::make_pair(ScrollCode::kEndScroll, 4));
}

TEST_F(SliderTest, PressBesideTheThumbPagesTowardsIt) {
  // A page of 2 tells paging from a line step and from a jump to the pointer: the click near the
  // right end takes 1 to 3, not to 2 or 6.
  slider.setPageStep(2);
  slider.setValue(1);
  QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(slider.width() - 4, 12));
  QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(3, 12));
  const Moves expected{{ScrollCode::kPageRight, 3},
                       {ScrollCode::kEndScroll, 3},
                       {ScrollCode::kPageLeft, 1},
                       {ScrollCode::kEndScroll, 1}};
  EXPECT_EQ(moves, expected);
}

TEST_F(SliderTest, SetValueReportsNothing) {
  slider.setValue(5);
  // The value 5 fits the new range, so it does not have to change either.
  slider.setRange(0, 27);
  EXPECT_TRUE(moves.empty());
}

TEST_F(SliderTest, AValueSetThroughTheAccessibilityInterfaceIsReportedAsTheUsersMove) {
  slider.setValue(2);
  // Qt keeps ownership of the interface, so the test does not delete it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Slider);
  QAccessibleValueInterface* value = accessible->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), 2);
  EXPECT_EQ(value->maximumValue().toInt(), 6);
  value->setCurrentValue(5);
  value->setCurrentValue(40);  // bounded by the range
  const Moves expected{{ScrollCode::kThumbPosition, 5},
                       {ScrollCode::kEndScroll, 5},
                       {ScrollCode::kThumbPosition, 6},
                       {ScrollCode::kEndScroll, 6}};
  EXPECT_EQ(moves, expected);

  // A disabled slider takes nothing.
  slider.setEnabled(false);
  // Neither the value nor the list of reports may change, which the two checks below confirm.
  value->setCurrentValue(1);
  EXPECT_EQ(slider.value(), 6);
  EXPECT_EQ(moves.size(), expected.size());
}

TEST_F(SliderTest, WithoutItsThumbOnlyTheChannelIsDrawn) {
  slider.setValue(3);
  // Read before the thumb is hidden, so both grabs are examined at the same place.
  const QRect thumb = slider.ThumbRect();
  const QPoint centre = thumb.center();
  EXPECT_EQ(skin_test::Grab(slider).pixelColor(centre), kAmber);
  slider.SetThumbShown(false);
  const QImage picture = skin_test::Grab(slider);
  for (int x = thumb.left(); x <= thumb.right(); ++x)
    EXPECT_NE(picture.pixelColor(x, centre.y()), kAmber);
}

TEST_F(SliderTest, DegenerateRangesDrawWithoutMarksGoingAstray) {
  slider.show_ticks = true;
  // Mark() would divide by zero for this range, so this test works from ChannelRect directly.
  slider.setRange(0, 0);  // one mark
  QImage picture = skin_test::Grab(slider);
  EXPECT_EQ(slider.ThumbRect().x(), slider.ChannelRect().x());
  slider.setRange(-5, -1);  // a maximum below 0: no marks
  picture = skin_test::Grab(slider);
  const QRect c = slider.ChannelRect();
  int frame_pixels = 0;
  for (int x = slider.ThumbRect().right() + 1; x < picture.width(); ++x) {
    // The comparison adds 1 for a pixel in the frame colour and 0 otherwise.
    frame_pixels += picture.pixel(x, c.y() + c.height() + 1) == kFrame;
  }
  EXPECT_EQ(frame_pixels, 0);
  slider.setRange(0, 1000000);  // far more marks than pixels: drawn as one band, quickly
  picture = skin_test::Grab(slider);
  // This column belongs to the last mark, which ends 6 pixels inside the channel. The value has
  // been raised to the new minimum 0, so the thumb is at the other end.
  EXPECT_EQ(picture.pixel(c.x() + c.width() - 7, c.y() + c.height() + 1), kFrame);
}

}  // namespace
