/*
 * Shows one artwork bitmap stretched over a widget, with an optional line of text on top. Both
 * load overloads look the artwork up in the catalogue and hand the result to Load, which keeps the
 * entry so that the picture can be rendered again later. Painting compares the rendered pixmap
 * with the widget's present size and pixel ratio, so a resize needs no handler of its own.
 */
#include "skin/bitmap_picture.h"

#include <QEvent>
#include <QPainter>

namespace skin {

CBitmapPicture::CBitmapPicture(ArtworkCatalog artwork, QWidget* parent)
    : QWidget(parent), artwork_(artwork) {}

bool CBitmapPicture::LoadBitmapResource(int number) {
  resource_number_ = number;
  resource_name_.clear();
  return Load(artwork_.Find(number));
}

bool CBitmapPicture::LoadBitmapResource(const QString& name) {
  resource_number_ = -1;
  resource_name_ = name;
  return Load(artwork_.Find(name));
}

bool CBitmapPicture::Load(std::optional<ArtworkEntry> entry) {
  entry_ = entry;
  RenderBitmap();
  // An entry whose source could not be rendered is dropped, so that entry_, bitmap_size_ and
  // has_bitmap() agree; the requested number or name stays recorded.
  if (bitmap_.isNull()) entry_.reset();
  bitmap_size_ = entry_ ? entry_->size : QSize(0, 0);
  update();
  return has_bitmap();
}

void CBitmapPicture::RenderBitmap() {
  if (!entry_) {
    bitmap_ = QPixmap();
    return;
  }
  const QSize target = size().isEmpty() ? entry_->size : size();
  bitmap_ = ArtworkCatalog::Render(*entry_, target, devicePixelRatioF());
}

bool CBitmapPicture::BitmapIsStale() const {
  if (!entry_ || size().isEmpty()) return false;
  // Sizes are compared in the units of size(): 200 x 100 pixels at a ratio of 2 count as 100 x 50.
  return bitmap_.isNull() || bitmap_.devicePixelRatio() != devicePixelRatioF() ||
         bitmap_.deviceIndependentSize().toSize() != size();
}

void CBitmapPicture::setText(const QString& text) {
  text_ = text;
  update();
}

void CBitmapPicture::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void CBitmapPicture::SetTextColor(const QColor& colour) {
  text_colour_ = colour;
  update();
}

void CBitmapPicture::paintEvent(QPaintEvent* /*event*/) {
  // A resize or a move to a screen of another pixel density renders the artwork anew, so it
  // is never scaled from another size.
  if (BitmapIsStale()) RenderBitmap();
  QPainter painter(this);
  if (bitmap_.isNull()) {
    painter.fillRect(rect(), palette().color(QPalette::Button));
  } else {
    painter.drawPixmap(rect(), bitmap_);
  }
  if (text_.isEmpty()) return;
  Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  // Other values, such as Qt::AlignJustify or no horizontal flag, fall back to left.
  if (horizontal != Qt::AlignHCenter && horizontal != Qt::AlignRight) horizontal = Qt::AlignLeft;
  const Qt::Alignment vertical =
      alignment_.testFlag(Qt::AlignVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
  painter.setPen(text_colour_);
  painter.drawText(rect(),
                   static_cast<int>(horizontal | vertical) | Qt::TextSingleLine | Qt::TextDontClip,
                   text_);
}

void CBitmapPicture::changeEvent(QEvent* event) {
  // New desktop colours: the button-face fill and the artwork are drawn anew.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
  QWidget::changeEvent(event);
}

}  // namespace skin
