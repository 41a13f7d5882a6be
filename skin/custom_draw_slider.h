#pragma once

#include <QColor>
#include <QSlider>

namespace skin {

// The scroll codes of a slider move, as the mixer handles them: 0 line left, 1 line right,
// 2 page left, 3 page right, 4 thumb released at a position, 5 thumb being dragged, 6 home,
// 7 end, 8 end of scroll.
enum class ScrollCode { kLineLeft = 0, kLineRight, kPageLeft, kPageRight, kThumbPosition, kThumbTrack,
                        kTop, kBottom, kEndScroll };

// A horizontal volume slider drawn by hand: a round thumb in the base colour (a one-pixel
// checkerboard of base and frame colour while pressed, hovered or focused), a channel with two
// one-pixel frames, and optional tick marks spread between points 7.5 pixels inside the
// channel's ends. Every move is reported with its scroll code.
class CCustomDrawSliderCtrl : public QSlider {
  Q_OBJECT

 public:
  explicit CCustomDrawSliderCtrl(QWidget* parent = nullptr);

  // Sets the thumb's base colour and the outline colour made from it (luminance reduced by a
  // third); repaints.
  void SetColor(const QColor& base);
  QColor base_colour() const { return base_; }
  QColor outline_colour() const { return outline_; }

  // Tick marks over the channel; the owner sets it directly.
  bool show_ticks = false;

  // The channel rectangle and the thumb rectangle in widget coordinates (exclusive right and
  // bottom edges, as the drawing rules count them).
  QRect ChannelRect() const;
  QRect ThumbRect() const;

  static constexpr QColor kFrameColour{0x44, 0x45, 0x47};
  static constexpr QColor kOuterFrameColour{0x00, 0x02, 0x06};

 signals:
  // Emitted after every move with the position it ended at.
  void Scrolled(skin::ScrollCode code, int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  QColor base_{127, 127, 127};
  QColor outline_;
};

// The base colour with its HLS luminance reduced by a third (relative scaling).
QColor DarkenedByAThird(const QColor& base);

}  // namespace skin
