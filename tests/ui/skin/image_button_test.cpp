/*
 * Checks which picture the button picks in each state and how it paints it, reading the result
 * back as pixels. The fixture gives each test a shown button with a green face colour, sized 25 x
 * 24 like images 1 and 2 of the test artwork. The numbers handed to SetImages are artwork ids, and
 * 0 stands for no image.
 */
#include "skin/image_button.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "test_support.h"

namespace {

using skin::CImageButton;

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QColor kButtonFace{0, 200, 0};

class ImageButtonTest : public ::testing::Test {
 protected:
  ImageButtonTest() : button(skin_test::TestArtwork()) {
    QPalette colours = button.palette();
    colours.setColor(QPalette::Button, kButtonFace);
    button.setPalette(colours);
    button.resize(25, 24);
    button.show();
  }

  // Whether every pixel shows `colour`.
  static bool Solid(const QImage& picture, QRgb colour) {
    // The comparison is exact, so a single blended pixel fails it. An empty picture would pass.
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, y) != colour) return false;
      }
    }
    return true;
  }

  CImageButton button;
};

TEST_F(ImageButtonTest, ImageByState) {
  EXPECT_EQ(button.ShownImage(), 0);
  button.SetImages(1, 2);
  EXPECT_EQ(button.normal_image(), 1);
  // With no pressed picture set, the getter already answers with the normal image.
  EXPECT_EQ(button.pressed_image(), 1);
  EXPECT_EQ(button.disabled_image(), 2);
  EXPECT_EQ(button.sizeHint(), QSize(25, 24));

  EXPECT_EQ(button.ShownImage(), 1);
  EXPECT_TRUE(Solid(skin_test::Grab(button), kRed));
  button.setDown(true);
  EXPECT_EQ(button.ShownImage(), 1);
  button.SetPressedImage(2);  // a pressed picture of its own
  EXPECT_EQ(button.ShownImage(), 2);
  EXPECT_TRUE(Solid(skin_test::Grab(button), kBlue));
  button.SetPressedImage(0);  // none: the normal image
  EXPECT_EQ(button.ShownImage(), 1);
  button.setDown(false);
  button.setEnabled(false);
  EXPECT_EQ(button.ShownImage(), 2);
  EXPECT_TRUE(Solid(skin_test::Grab(button), kBlue));  // the disabled image, undithered
}

TEST_F(ImageButtonTest, DisabledWithoutItsImageIsDithered) {
  button.SetImages(1, 0);
  button.setEnabled(false);
  EXPECT_EQ(button.ShownImage(), 1);
  const QImage picture = skin_test::Grab(button);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      // Pixels (x + (y & 1), y) for even x take the button-face colour.
      const QRgb expected = (x + y) % 2 == 0 ? kButtonFace.rgb() : kRed;
      // ASSERT ends the test at the first wrong pixel; a broken pattern could otherwise print up
      // to 600 failures.
      ASSERT_EQ(picture.pixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(ImageButtonTest, StretchedOverTheWholeButton) {
  button.SetImages(3, 0);  // 20 x 10, black left half, white right half
  // The picture grows 4 times in width and 3 times in height, so the seam at x = 10 lands on x =
  // 40. The samples at 38 and 42 stay clear of it.
  button.resize(80, 30);
  const QImage picture = skin_test::Grab(button);
  EXPECT_EQ(picture.pixel(2, 2), qRgb(0, 0, 0));
  EXPECT_EQ(picture.pixel(38, 28), qRgb(0, 0, 0));
  EXPECT_EQ(picture.pixel(42, 1), qRgb(255, 255, 255));
  EXPECT_EQ(picture.pixel(79, 29), qRgb(255, 255, 255));
}

TEST_F(ImageButtonTest, ClickedLikeAnyButton) {
  button.SetImages(1, 2);
  QSignalSpy clicked(&button, &CImageButton::clicked);
  QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
  EXPECT_EQ(clicked.count(), 1);
  button.SetImages(99, 0);  // no such image: nothing drawn, nothing fails
  // No pixel is compared here: painting with an unknown id only has to finish.
  skin_test::Grab(button);
}

TEST_F(ImageButtonTest, Screenshots) {
  button.resize(50, 48);
  button.SetImages(4, 2);
  skin_test::SaveScreenshot(button, "image-button");
  button.setDown(true);
  skin_test::SaveScreenshot(button, "image-button-pressed");
  button.setDown(false);
  button.setEnabled(false);
  skin_test::SaveScreenshot(button, "image-button-disabled-image");
  // Still disabled, but without a disabled image, so the normal one is drawn dithered.
  button.SetImages(4, 0);
  skin_test::SaveScreenshot(button, "image-button-disabled-dithered");
}

}  // namespace
