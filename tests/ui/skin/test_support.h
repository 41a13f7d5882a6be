#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

#include "skin/artwork.h"

namespace skin_test {

// Small artwork for the picture and image-button tests: solid red (1) and blue (2) squares of
// 25 x 24, a 20 x 10 picture black on the left half and white on the right (3), and a speaker
// icon (4) for the screenshots, an entry whose source is missing (5), and a white 4 x 4 square
// with a black line half a pixel wide at x = 1 (6), which only a high-DPI rendering keeps sharp.
inline constexpr std::array kTestArtwork{
    skin::ArtworkEntry{1, "red", ":/test-artwork/red.svg", QSize(25, 24)},
    skin::ArtworkEntry{2, "blue", ":/test-artwork/blue.svg", QSize(25, 24)},
    skin::ArtworkEntry{3, "halves", ":/test-artwork/halves.svg", QSize(20, 10)},
    skin::ArtworkEntry{4, "speaker", ":/test-artwork/speaker.svg", QSize(25, 24)},
    skin::ArtworkEntry{5, "missing", ":/test-artwork/missing.svg", QSize(25, 24)},
    skin::ArtworkEntry{6, "hairline", ":/test-artwork/hairline.svg", QSize(4, 4)},
};
inline skin::ArtworkCatalog TestArtwork() {
  return skin::ArtworkCatalog(kTestArtwork);
}

// The widget as drawn, at one device pixel per pixel.
QImage Grab(QWidget& widget);

// Saves the widget's picture as skin-<name>.png in $CAPTOOLS_SCREENSHOT_DIR (when set).
void SaveScreenshot(QWidget& widget, const QString& name);

inline QRgb Rgb(const QColor& colour) {
  return colour.rgb();
}

}  // namespace skin_test
