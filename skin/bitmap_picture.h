#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

#include "skin/artwork.h"

namespace skin {

// A picture control: one of the program's artwork bitmaps stretched over the whole control,
// with an optional one-line text drawn on top (transparent, by its alignment). Without a
// bitmap the control is filled with the button-face colour.
class CBitmapPicture : public QWidget {
  Q_OBJECT

 public:
  explicit CBitmapPicture(ArtworkCatalog artwork, QWidget* parent = nullptr);

  // Loads artwork by its resource number (and forgets a name) or by its name (number -1).
  // Returns whether a bitmap was loaded; a missing one leaves the control without bitmap.
  bool LoadBitmapResource(int number);
  bool LoadBitmapResource(const QString& name);

  int resource_number() const { return resource_number_; }
  const QString& resource_name() const { return resource_name_; }
  // The bitmap's designed size in pixels (0 x 0 without a bitmap).
  QSize bitmap_size() const { return bitmap_size_; }
  bool has_bitmap() const { return !bitmap_.isNull(); }

  void setText(const QString& text);
  const QString& text() const { return text_; }
  // Qt::AlignLeft, AlignHCenter or AlignRight, with AlignVCenter for a vertically centred line
  // (top otherwise).
  void setAlignment(Qt::Alignment alignment);
  void SetTextColor(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool Load(std::optional<ArtworkEntry> entry);
  // Renders the loaded artwork at the control's size (its designed size while the control has
  // none) times the device-pixel ratio.
  void RenderBitmap();
  bool BitmapIsStale() const;

  ArtworkCatalog artwork_;
  std::optional<ArtworkEntry> entry_;
  int resource_number_ = -1;
  QString resource_name_;
  QSize bitmap_size_;
  QPixmap bitmap_;  // rendered at the control's size times the device-pixel ratio
  QString text_;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  QColor text_colour_{255, 255, 255};
};

}  // namespace skin
