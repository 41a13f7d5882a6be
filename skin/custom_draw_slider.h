#pragma once

#include <QColor>
#include <QSlider>
#include <optional>

#include "skin/colours.h"

namespace skin {

// The scroll codes of a slider move, as the mixer handles them: 0 line left, 1 line right,
// 2 page left, 3 page right, 4 thumb released at a position, 5 thumb being dragged, 6 home,
// 7 end, 8 end of scroll.
enum class ScrollCode {
  kLineLeft = 0,
  kLineRight,
  kPageLeft,
  kPageRight,
  kThumbPosition,
  kThumbTrack,
  kTop,
  kBottom,
  kEndScroll
};

// A horizontal volume slider drawn by hand: a round thumb in the base colour (a one-pixel
// checkerboard of base and frame colour while pressed, hovered or focused), a channel with two
// one-pixel frames, and optional tick marks spread between points 7.5 pixels inside the
// channel's ends. Every move is reported with its scroll code.
//
// Input: the arrow keys move by a line step, Page Up/Down by a page step, Home/End to the
// ends (the toolkit's own key mapping); one wheel notch is one line step (up or away: right);
// a press on the thumb drags it, a press beside it moves a page step towards the press. A key
// release and a mouse release after a move report kEndScroll. A value set through the
// accessibility interface (QAccessibleValueInterface) is the user's move too: it is reported
// like a released thumb, kThumbPosition then kEndScroll. Values the program sets (setValue) are
// not reported.
class CCustomDrawSliderCtrl : public QSlider {
  Q_OBJECT

 public:
  explicit CCustomDrawSliderCtrl(QWidget* parent = nullptr);

  // Sets the thumb's base colour and the outline colour made from it (luminance reduced by a
  // third); repaints.
  void SetColor(const QColor& base);
  QColor base_colour() const { return base_; }
  QColor outline_colour() const { return outline_; }

  // Tick marks over the channel; the owner sets it directly (and repaints).
  bool show_ticks = false;

  // Whether the thumb is drawn: a slider whose value is not known yet shows its channel alone.
  // Repaints.
  void SetThumbShown(bool shown);
  bool thumb_shown() const { return thumb_shown_; }

  // The user names a value (the accessibility interface): an enabled slider takes it, bounded
  // by its range, and reports it as the thumb released there.
  void MoveTo(int position);

  // The channel rectangle and the thumb rectangle in widget coordinates. As the drawing rules
  // count them, the right and bottom edges are exclusive: x + width() and y + height().
  QRect ChannelRect() const;
  QRect ThumbRect() const;
  // Whether the thumb is drawn with the checkerboard (pressed, hovered or focused).
  bool ThumbHighlighted() const;

  static constexpr int kThumbWidth = 15;
  static constexpr QColor kFrameColour = skin::kFrameColour;
  static constexpr QColor kOuterFrameColour = skin::kDarkFaceColour;
  static constexpr QColor kChannelColour{0x16, 0x17, 0x19};

 signals:
  // Emitted after every move with the position it ended at (the slider's value has already
  // changed when it arrives).
  void Scrolled(skin::ScrollCode code, int position);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void NoteAction(int action);
  // Reports the moves noted since the last report, once the value has followed them.
  void ReportPendingMoves();
  int ThumbOffset(int position) const;
  int PositionAt(int thumb_left) const;
  void SetHot(bool hot);
  void DrawChannel(QPainter& painter, const QRect& channel) const;
  void DrawTicks(QPainter& painter, const QRect& channel) const;
  void DrawThumb(QPainter& painter, const QRect& thumb) const;

  QColor base_{127, 127, 127};
  QColor outline_;
  std::optional<ScrollCode> pending_move_;
  bool release_pending_ = false;
  bool paging_ = false;      // a press beside the thumb moved the slider
  int drag_offset_ = 0;      // where in the thumb the drag holds it
  int wheel_remainder_ = 0;  // wheel angle short of a whole notch
  bool hot_ = false;         // the mouse is over the thumb
  bool thumb_shown_ = true;
};

// The base colour with its HLS luminance reduced by a third (relative scaling).
QColor DarkenedByAThird(const QColor& base);

}  // namespace skin
