#include <gtest/gtest.h>

#include <QApplication>

#include "skin/bitmap_picture.h"
#include "skin/image_button.h"
#include "skin/polygon_button.h"
#include "test_support.h"

namespace {

// Run by the high-DPI test entry, with a device-pixel ratio of 2 for the whole program.
class HighDpi : public ::testing::Test {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("CAPTOOLS_HIGH_DPI_RUN"))
      GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";
  }
  // The grab in device pixels.
  static QImage DevicePixels(QWidget& widget) {
    const QPixmap grabbed = widget.grab();
    EXPECT_EQ(grabbed.devicePixelRatio(), 2.0);
    return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
  }
};

TEST_F(HighDpi, PictureRenderedAtTheScreensPixels) {
  skin::CBitmapPicture picture(skin_test::TestArtwork());
  picture.resize(4, 4);
  picture.show();
  ASSERT_EQ(picture.devicePixelRatioF(), 2.0);
  ASSERT_TRUE(picture.LoadBitmapResource(6));
  const QImage pixels = DevicePixels(picture);
  ASSERT_EQ(pixels.size(), QSize(8, 8));
  for (int y = 0; y < 8; ++y) {
    // The half-pixel line is one whole device pixel, not a grey pixel scaled up.
    EXPECT_EQ(pixels.pixel(2, y), qRgb(0, 0, 0)) << y;
    EXPECT_EQ(pixels.pixel(3, y), qRgb(255, 255, 255)) << y;
    EXPECT_EQ(pixels.pixel(1, y), qRgb(255, 255, 255)) << y;
  }
  picture.resize(30, 20);
  picture.LoadBitmapResource(4);
  skin_test::SaveScreenshot(picture, "bitmap-picture-ratio-2");
}

TEST_F(HighDpi, DitherPerDevicePixel) {
  skin::CImageButton button(skin_test::TestArtwork());
  QPalette colours = button.palette();
  colours.setColor(QPalette::Button, QColor(0, 200, 0));
  button.setPalette(colours);
  button.resize(4, 4);
  button.show();
  button.SetImages(1, 0);
  button.setEnabled(false);
  const QImage pixels = DevicePixels(button);
  ASSERT_EQ(pixels.size(), QSize(8, 8));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(pixels.pixel(x, y), (x + y) % 2 == 0 ? qRgb(0, 200, 0) : qRgb(255, 0, 0))
          << x << "," << y;
    }
  }
}

// The focus mark stays a dotted line at twice the pixels: along its top edge the dots and the
// gaps between them alternate every logical pixel, not one solid line.
TEST_F(HighDpi, FocusMarkStaysDotted) {
  QWidget window;
  window.resize(120, 40);
  skin::CPolygonButton button(QStringLiteral("Update"), &window);
  button.setGeometry(0, 0, 100, 30);
  button.setFocusPolicy(Qt::TabFocus);
  window.show();
  QApplication::setActiveWindow(&window);
  button.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button.hasFocus());
  const QImage pixels = DevicePixels(button);
  // The mark's top edge lies 3 logical pixels inside the outline (device rows 6 and 7); along
  // its straight middle part a dotted line changes colour about every two device pixels.
  ASSERT_EQ(pixels.size(), QSize(200, 60));
  int most_changes = 0;
  for (int y = 4; y < 10; ++y) {
    int changes = 0;
    for (int x = 80; x < 160; ++x) changes += pixels.pixel(x, y) != pixels.pixel(x + 1, y);
    most_changes = std::max(most_changes, changes);
  }
  EXPECT_GE(most_changes, 30) << "a dotted line, not a solid one";
  skin_test::SaveScreenshot(button, "polygon-button-focused-ratio-2");
}

}  // namespace
