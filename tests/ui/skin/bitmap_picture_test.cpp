/*
 * Draws the picture control with the test artwork at a known size and reads single pixels back to
 * check loading, the fill when no bitmap is held, stretching and text placement. The fixture sets
 * the size and the button colour on which the expected positions and colours depend. Tests then
 * load a bitmap, change the text or size, and grab the control again.
 */
#include "skin/bitmap_picture.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using skin::CBitmapPicture;

// A green that differs from the red, blue, black and white expected of the bitmaps here, so a
// filled pixel cannot be mistaken for a drawn one.
constexpr QColor kButtonFace{0, 200, 0};
constexpr QRgb kWhite = qRgb(255, 255, 255);

class BitmapPictureTest : public ::testing::Test {
 protected:
  BitmapPictureTest() : picture(skin_test::TestArtwork()) {
    QPalette colours = picture.palette();
    colours.setColor(QPalette::Button, kButtonFace);
    picture.setPalette(colours);
    // The pixel positions in the tests rest on this size: the middle is at 50, 20 and the last
    // column is 99.
    picture.resize(100, 40);
    picture.show();
  }

  // The box around the text's core pixels: white text on the blue picture has red in them.
  QRect TextBox() {
    const QImage grabbed = skin_test::Grab(picture);
    QRect box;
    for (int y = 0; y < grabbed.height(); ++y) {
      for (int x = 0; x < grabbed.width(); ++x) {
        // The limit leaves out faint edge pixels. Uniting with a null QRect gives the other
        // rectangle, so the first hit starts the box, and it stays empty if no pixel passes.
        if (qRed(grabbed.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  }

  CBitmapPicture picture;
};

TEST_F(BitmapPictureTest, LoadsByNumberOrName) {
  EXPECT_TRUE(picture.LoadBitmapResource(1));
  EXPECT_EQ(picture.resource_number(), 1);
  EXPECT_TRUE(picture.resource_name().isEmpty());
  EXPECT_EQ(picture.bitmap_size(), QSize(25, 24));
  EXPECT_EQ(skin_test::Grab(picture).pixel(50, 20), qRgb(255, 0, 0));

  EXPECT_TRUE(picture.LoadBitmapResource(QStringLiteral("blue")));
  // Only one identifier is held at a time: loading by name resets the number to -1, as loading by
  // number leaves the name empty.
  EXPECT_EQ(picture.resource_number(), -1);
  EXPECT_EQ(picture.resource_name(), "blue");
  EXPECT_EQ(skin_test::Grab(picture).pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(BitmapPictureTest, MissingBitmapFillsWithTheButtonFace) {
  // A good bitmap is loaded first, so the checks below also show that a failed load drops the
  // previous picture.
  picture.LoadBitmapResource(1);
  for (int number : {99, 5}) {  // not in the catalogue; listed but its source is missing
    EXPECT_FALSE(picture.LoadBitmapResource(number));
    EXPECT_FALSE(picture.has_bitmap());
    EXPECT_EQ(picture.bitmap_size(), QSize(0, 0));
    // The number asked for is kept even though its load failed.
    EXPECT_EQ(picture.resource_number(), number);
    EXPECT_EQ(skin_test::Grab(picture).pixel(50, 20), kButtonFace.rgb());
  }
  EXPECT_FALSE(picture.LoadBitmapResource(QStringLiteral("nothing")));
  skin_test::SaveScreenshot(picture, "bitmap-picture-no-bitmap");
}

TEST_F(BitmapPictureTest, StretchedOverTheWholeAreaAndRenderedAgainOnResize) {
  // Stretched to 100 wide, the colours meet at x = 50. The probes at 48 and 52 keep clear of the
  // seam, where scaling may blend the two. At 300 wide the seam moves to 150, hence 148 and 152.
  ASSERT_TRUE(picture.LoadBitmapResource(3));  // 20 x 10: black left, white right
  QImage grabbed = skin_test::Grab(picture);
  EXPECT_EQ(grabbed.pixel(1, 1), qRgb(0, 0, 0));
  EXPECT_EQ(grabbed.pixel(48, 38), qRgb(0, 0, 0));
  EXPECT_EQ(grabbed.pixel(52, 1), kWhite);
  EXPECT_EQ(grabbed.pixel(99, 39), kWhite);
  picture.resize(300, 20);
  grabbed = skin_test::Grab(picture);
  EXPECT_EQ(grabbed.pixel(148, 10), qRgb(0, 0, 0));
  EXPECT_EQ(grabbed.pixel(152, 10), kWhite);
  EXPECT_EQ(grabbed.pixel(299, 19), kWhite);
}

struct TextCase {
  Qt::Alignment alignment;
  // Read only when the alignment has no AlignHCenter; for centred text its value does not matter.
  bool right_half;
  bool vertically_centred;
};

TEST_F(BitmapPictureTest, TextOnOneLineByAlignment) {
  picture.LoadBitmapResource(2);
  picture.SetTextColor(QColor(kWhite));
  picture.setText(QStringLiteral("Version"));
  const TextCase cases[] = {
      {Qt::AlignLeft, false, false},
      {Qt::AlignRight, true, false},
      {Qt::AlignRight | Qt::AlignVCenter, true, true},
      {Qt::AlignHCenter | Qt::AlignVCenter, false, true},
  };
  for (const TextCase& c : cases) {
    picture.setAlignment(c.alignment);
    const QRect text = TextBox();
    ASSERT_FALSE(text.isEmpty());
    if (c.alignment & Qt::AlignHCenter) {
      EXPECT_NEAR(text.center().x(), 50, 3);
    } else if (c.right_half) {
      EXPECT_GT(text.left(), 50);
    } else {
      EXPECT_LT(text.right(), 50);
    }
    if (c.vertically_centred) {
      EXPECT_NEAR(text.center().y(), 20, 3);
    } else {
      // Without a vertical flag the text sits at the top, so its middle lies well above the
      // control's middle at 20.
      EXPECT_LT(text.center().y(), 14);
    }
  }
  skin_test::SaveScreenshot(picture, "bitmap-picture-text");

  // No clipping: a line longer than the control runs on to its edge, on one line.
  picture.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  picture.setText(QStringLiteral("A very long line of text that does not fit\nsecond"));
  const QRect text = TextBox();
  // QRect::right() is the last column inside the box, so 99 means the text reaches the edge of the
  // 100 pixel control.
  EXPECT_EQ(text.right(), 99);
  // Two lines would make the box taller, so this shows that the newline did not start a second
  // one.
  EXPECT_LT(text.height(), 20);
}

TEST_F(BitmapPictureTest, Screenshots) {
  picture.resize(120, 48);
  picture.LoadBitmapResource(QStringLiteral("speaker"));
  picture.SetTextColor(QColor(200, 201, 202));
  picture.setText(QStringLiteral("tonebox"));
  picture.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  skin_test::SaveScreenshot(picture, "bitmap-picture");
}

}  // namespace
