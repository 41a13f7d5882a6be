#include "skin/image_button.h"

#include <QImage>
#include <QPainter>

#include "skin/focus_mark.h"

namespace skin {
namespace {

// Greys an image out: every pixel (x + (y & 1), y) for even x takes `colour`, a one-pixel
// checkerboard over the whole image.
void Dither(QImage& image, const QColor& colour) {
  const QRgb value = colour.rgba();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = y & 1; x < image.width(); x += 2) image.setPixel(x, y, value);
  }
}

}  // namespace

CImageButton::CImageButton(ArtworkCatalog artwork, QWidget* parent)
    : QAbstractButton(parent), artwork_(artwork) {}

void CImageButton::SetImages(int image, int disabled_image) {
  normal_ = image;
  pressed_ = image;
  disabled_ = disabled_image;
  update();
}

void CImageButton::SetPressedImage(int image) {
  pressed_ = image;
  update();
}

int CImageButton::ShownImage() const {
  if (isDown()) return pressed_ != 0 ? pressed_ : normal_;
  if (!isEnabled()) return disabled_ != 0 ? disabled_ : normal_;
  return normal_;
}

QSize CImageButton::sizeHint() const {
  const std::optional<ArtworkEntry> entry = artwork_.Find(normal_);
  return entry ? entry->size : QSize(25, 24);
}

void CImageButton::paintEvent(QPaintEvent* /*event*/) {
  // The image is rendered anew for every drawing; the icons are small.
  const std::optional<ArtworkEntry> entry = artwork_.Find(ShownImage());
  if (!entry || size().isEmpty()) return;
  QPixmap picture = ArtworkCatalog::Render(*entry, size(), devicePixelRatioF());
  if (picture.isNull()) return;
  if (!isEnabled() && disabled_ == 0 && !isDown()) {
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    Dither(image, palette().color(QPalette::Button));
    picture = QPixmap::fromImage(image);
  }
  QPainter painter(this);
  painter.drawPixmap(rect(), picture);
  if (hasFocus()) {
    // White dots over black, so the focus mark shows on any picture.
    DrawFocusMark(painter, QPolygon(rect().adjusted(2, 2, -3, -3)), Qt::white, Qt::black);
  }
}

}  // namespace skin
