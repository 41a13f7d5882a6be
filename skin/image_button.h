#pragma once

#include <QAbstractButton>

#include "skin/artwork.h"

namespace skin {

// A button that is only a picture: the normal, pressed or disabled artwork stretched over the
// whole button. With no disabled image, a disabled button shows its normal image greyed by a
// one-pixel checkerboard of the button-face colour.
class CImageButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CImageButton(ArtworkCatalog artwork, QWidget* parent = nullptr);

  // Normal and pressed image = `image`; disabled image = `disabled_image` (0: none). Repaints.
  void SetImages(int image, int disabled_image);
  // A pressed image of its own (0: the normal image), for a button with a released and a
  // pressed picture such as burnbox's "Exit". Repaints.
  void SetPressedImage(int image);

  int normal_image() const { return normal_; }
  int pressed_image() const { return pressed_; }
  int disabled_image() const { return disabled_; }
  // The image the button shows in its present state.
  int ShownImage() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ArtworkCatalog artwork_;
  int normal_ = 0;
  int pressed_ = 0;
  int disabled_ = 0;
};

}  // namespace skin
