// The keyboard focus mark of the drawn buttons and the readability of their disabled text.
#include "skin/focus_mark.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "skin/image_button.h"
#include "skin/polygon_button.h"
#include "test_support.h"

namespace {

// Pixels that differ between two grabs of the same size.
int Differing(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  }
  return count;
}

// Grabs `button` without and with the keyboard focus: the two must differ visibly.
template <typename Button>
void ExpectAVisibleFocusMark(QWidget& window, Button& button, const char* shot) {
  window.show();
  QApplication::setActiveWindow(&window);
  button.setFocusPolicy(Qt::TabFocus);
  button.clearFocus();
  const QImage plain = skin_test::Grab(button);
  button.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(button.hasFocus());
  const QImage focused = skin_test::Grab(button);
  EXPECT_GT(Differing(plain, focused), 2 * (button.width() + button.height()) / 3)
      << "a focused button must look focused";
  skin_test::SaveScreenshot(button, shot);
}

TEST(FocusMark, PolygonButtonsShowTheFocus) {
  QWidget window;
  window.resize(120, 40);
  skin::CPolygonButton button(QStringLiteral("Update"), &window);
  button.setGeometry(0, 0, 100, 30);
  ExpectAVisibleFocusMark(window, button, "polygon-button-focused");
  button.setEnabled(false);  // a disabled button cannot hold the focus, nor show it
  EXPECT_FALSE(button.hasFocus());
}

TEST(FocusMark, ImageButtonsShowTheFocus) {
  QWidget window;
  window.resize(40, 40);
  skin::CImageButton button(skin_test::TestArtwork(), &window);
  button.SetImages(1, 0);
  button.setGeometry(0, 0, 25, 24);
  ExpectAVisibleFocusMark(window, button, "image-button-focused");
}

TEST(DisabledText, KeepsAContrastOfThreeToOneOnItsFace) {
  const QColor faces[] = {QColor(35, 42, 50), QColor(0, 0, 0), QColor(240, 240, 240),
                          QColor(111, 101, 49)};
  const QColor texts[] = {QColor(255, 255, 255), QColor(110, 112, 118), QColor(0, 0, 0),
                          QColor(255, 201, 14)};
  for (const QColor& face : faces) {
    for (const QColor& text : texts) {
      if (skin::ContrastRatio(text, face) < 3.0) continue;  // unreadable even when enabled
      const QColor dimmed = skin::DisabledTextColour(text, face);
      EXPECT_GE(skin::ContrastRatio(dimmed, face), 3.0)
          << text.name().toStdString() << " on " << face.name().toStdString();
      EXPECT_LT(skin::ContrastRatio(dimmed, face), skin::ContrastRatio(text, face))
          << "still dimmed";
    }
  }
  EXPECT_NEAR(skin::ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(skin::ContrastRatio(Qt::white, Qt::white), 1.0, 0.01);
}

}  // namespace
