/*
 * Draws a horizontal slider by hand and reports the user's moves as scroll codes with the position
 * reached. Actions triggered by QSlider or by the handlers here pass through NoteAction, which
 * only stores a code; ReportPendingMoves emits it once the value has followed. The end of a scroll
 * is emitted separately, by the key and mouse release handlers and by MoveTo. Painting and mouse
 * handling share the same channel and thumb geometry, so the thumb is grabbed where it is drawn.
 */
#include "skin/custom_draw_slider.h"

#include <QAccessibleWidget>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace skin {
namespace {

constexpr int kChannelHeight = 6;
constexpr int kChannelMargin = 2;  // between the control's sides and the channel's ends
constexpr int kThumbMargin = 2;    // above and below the thumb
constexpr int kWheelNotch = 120;   // angle of one wheel notch in eighths of a degree

std::optional<ScrollCode> CodeOf(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return ScrollCode::kLineLeft;
    case QAbstractSlider::SliderSingleStepAdd:
      return ScrollCode::kLineRight;
    case QAbstractSlider::SliderPageStepSub:
      return ScrollCode::kPageLeft;
    case QAbstractSlider::SliderPageStepAdd:
      return ScrollCode::kPageRight;
    case QAbstractSlider::SliderMove:
      return ScrollCode::kThumbTrack;
    case QAbstractSlider::SliderToMinimum:
      return ScrollCode::kTop;
    case QAbstractSlider::SliderToMaximum:
      return ScrollCode::kBottom;
    default:
      return std::nullopt;
  }
}

bool IsNavigationKey(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

// A one-pixel frame on `r` (inclusive edges, as QRect counts them).
void FrameRect(QPainter& painter, const QRect& r, const QColor& colour) {
  // QRect's right() is left() + width() - 1, so an empty rectangle would put its right edge to the
  // left of its left one.
  if (r.width() <= 0 || r.height() <= 0) return;
  painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
  painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
  painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
  painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

// The 8 x 8 checkerboard: rows 0x55 and 0xAA, the base colour for set bits (the leftmost pixel
// is the highest bit), the frame colour for clear ones.
QPixmap CheckerPattern(const QColor& base, const QColor& frame) {
  QImage pattern(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y) {
    const unsigned row = (y % 2 == 0) ? 0x55u : 0xAAu;
    for (int x = 0; x < 8; ++x) {
      // Row 0 is 0x55, binary 01010101: at x = 0 the shift by 7 gives 0, the frame colour, and at
      // x = 1 the shift by 6 gives 1, the base colour. Row 1 starts with the base colour.
      const bool set = ((row >> (7 - x)) & 1u) != 0;
      pattern.setPixel(x, y, (set ? base : frame).rgb());
    }
  }
  return QPixmap::fromImage(pattern);
}

// The slider as screen readers see it: its value can be read and set, and a value set this
// way is the user's move (CCustomDrawSliderCtrl::MoveTo), reported like any other.
class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SliderAccessible(CCustomDrawSliderCtrl* slider)
      : QAccessibleWidget(slider, QAccessible::Slider) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast to the interface comes before the conversion to void*: with two base classes, the
    // value interface need not start at the object's own address.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text which) const override {
    if (which == QAccessible::Value) return QString::number(Slider()->value());
    return QAccessibleWidget::text(which);
  }
  QVariant currentValue() const override { return Slider()->value(); }
  void setCurrentValue(const QVariant& value) override { Slider()->MoveTo(value.toInt()); }
  QVariant maximumValue() const override { return Slider()->maximum(); }
  QVariant minimumValue() const override { return Slider()->minimum(); }
  QVariant minimumStepSize() const override { return Slider()->singleStep(); }

 private:
  CCustomDrawSliderCtrl* Slider() const { return static_cast<CCustomDrawSliderCtrl*>(widget()); }
};

QAccessibleInterface* SliderAccessibleFactory(const QString& class_name, QObject* object) {
  // The meta-object's class name includes the namespace. A null result for any other class lets Qt
  // go on to its other factories.
  if (class_name != QLatin1String(CCustomDrawSliderCtrl::staticMetaObject.className()))
    return nullptr;
  auto* slider = qobject_cast<CCustomDrawSliderCtrl*>(object);
  return slider != nullptr ? new SliderAccessible(slider) : nullptr;
}

}  // namespace

QColor DarkenedByAThird(const QColor& base) {
  const QColor hsl = base.toHsl();
  // The default base (127, 127, 127) has a lightness of about 0.498; times 0.667 that is 0.332, or
  // about 85 in each channel. Hue and saturation stay as they are.
  return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), hsl.lightnessF() * (1.0f - 0.333f))
      .toRgb();
}

// base_ is declared before outline_, so its default is already in place when the outline is
// derived from it.
CCustomDrawSliderCtrl::CCustomDrawSliderCtrl(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), outline_(DarkenedByAThird(base_)) {
  // Installing the same factory again adds nothing.
  QAccessible::installFactory(SliderAccessibleFactory);
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, mouse moves arrive only while a button is held, and the hover highlight
  // would not work.
  setMouseTracking(true);
  connect(this, &QAbstractSlider::actionTriggered, this, &CCustomDrawSliderCtrl::NoteAction);
  // Only noted here: when the slider's tracking is off, the value takes the dragged position after
  // sliderReleased, so an immediate report would come too early.
  connect(this, &QAbstractSlider::sliderReleased, this, [this] { release_pending_ = true; });
  // The value follows an action only after actionTriggered; the report waits for it.
  connect(this, &QAbstractSlider::valueChanged, this, &CCustomDrawSliderCtrl::ReportPendingMoves);
}

void CCustomDrawSliderCtrl::SetColor(const QColor& base) {
  base_ = base;
  outline_ = DarkenedByAThird(base);
  update();
}

void CCustomDrawSliderCtrl::SetThumbShown(bool shown) {
  if (thumb_shown_ == shown) return;
  thumb_shown_ = shown;
  update();
}

void CCustomDrawSliderCtrl::MoveTo(int position) {
  if (!isEnabled()) return;
  // setValue triggers no action, so NoteAction sees nothing and both codes are emitted by hand.
  // With a range of 0 to 100, a call with 120 reports 100. A call that leaves the value unchanged
  // is reported as well.
  setValue(position);
  emit Scrolled(ScrollCode::kThumbPosition, value());
  emit Scrolled(ScrollCode::kEndScroll, value());
}

QRect CCustomDrawSliderCtrl::ChannelRect() const {
  // A control of 119 x 24 pixels gets a channel at (2, 9) of 115 x 6, which leaves the 15-pixel
  // thumb a travel of 100.
  return {kChannelMargin, (height() - kChannelHeight) / 2, width() - 2 * kChannelMargin,
          kChannelHeight};
}

QRect CCustomDrawSliderCtrl::ThumbRect() const {
  const QRect channel = ChannelRect();
  // sliderPosition() follows the mouse during a drag even if tracking is off and value() lags
  // behind.
  return {channel.x() + ThumbOffset(sliderPosition()), kThumbMargin, kThumbWidth,
          height() - 2 * kThumbMargin};
}

bool CCustomDrawSliderCtrl::ThumbHighlighted() const {
  return isSliderDown() || hot_ || hasFocus();
}

int CCustomDrawSliderCtrl::ThumbOffset(int position) const {
  const int travel = ChannelRect().width() - kThumbWidth;
  // Subtracted as doubles, since the span of two ints may not fit in an int. With a travel of 100
  // and a range of 0 to 50, position 20 gives an offset of 40 pixels.
  const double range = double(maximum()) - double(minimum());
  if (travel <= 0 || range <= 0) return 0;
  return static_cast<int>(std::lround((double(position) - minimum()) * travel / range));
}

int CCustomDrawSliderCtrl::PositionAt(int thumb_left) const {
  const int travel = ChannelRect().width() - kThumbWidth;
  const double range = double(maximum()) - double(minimum());
  if (travel <= 0 || range <= 0) return minimum();
  // The reverse of ThumbOffset, bounded so that a drag past either end stays at that end. With a
  // channel at 2, a travel of 100 and a range of 0 to 10, a thumb edge at 48 gives offset 46, then
  // 4.6, rounded to 5.
  const double offset = std::clamp(double(thumb_left - ChannelRect().x()), 0.0, double(travel));
  return static_cast<int>(std::lround(minimum() + offset * range / travel));
}

void CCustomDrawSliderCtrl::NoteAction(int action) {
  if (std::optional<ScrollCode> code = CodeOf(action)) pending_move_ = code;
}

void CCustomDrawSliderCtrl::ReportPendingMoves() {
  if (pending_move_) {
    const ScrollCode code = *pending_move_;
    // Cleared before the signal: a slot that changes the value comes back here through
    // valueChanged and would otherwise report the same move twice.
    pending_move_.reset();
    emit Scrolled(code, sliderPosition());
  }
  // The release comes second, so a last drag move is reported as kThumbTrack before
  // kThumbPosition.
  if (release_pending_) {
    release_pending_ = false;
    emit Scrolled(ScrollCode::kThumbPosition, sliderPosition());
  }
}

bool CCustomDrawSliderCtrl::event(QEvent* event) {
  const bool handled = QSlider::event(event);
  // An action that left the value where it was (at an end of the range) is reported here.
  ReportPendingMoves();
  return handled;
}

void CCustomDrawSliderCtrl::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  // Fine-grained wheels send parts of a notch, which add up across events: three turns of 50 make
  // 150, one step with 30 left over. Sideways movement counts only when there is no vertical one.
  wheel_remainder_ += angle.y() != 0 ? angle.y() : angle.x();
  while (wheel_remainder_ >= kWheelNotch) {
    wheel_remainder_ -= kWheelNotch;
    triggerAction(SliderSingleStepAdd);
    // Reported after each step: at an end of the range valueChanged does not fire, and the next
    // step would overwrite the stored code.
    ReportPendingMoves();
  }
  while (wheel_remainder_ <= -kWheelNotch) {
    wheel_remainder_ += kWheelNotch;
    triggerAction(SliderSingleStepSub);
    ReportPendingMoves();
  }
  event->accept();
}

void CCustomDrawSliderCtrl::keyReleaseEvent(QKeyEvent* event) {
  // A held key also sends release events while it repeats; only the real release ends the scroll.
  if (IsNavigationKey(event->key()) && !event->isAutoRepeat()) {
    emit Scrolled(ScrollCode::kEndScroll, sliderPosition());
    event->accept();
    return;
  }
  QSlider::keyReleaseEvent(event);
}

void CCustomDrawSliderCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || maximum() == minimum()) {
    event->ignore();
    return;
  }
  const QRect thumb = ThumbRect();
  const int x = event->position().toPoint().x();
  event->accept();
  if (thumb.contains(event->position().toPoint())) {
    // Keeps the grabbed point under the mouse: a press at 47 on a thumb at 42 stores 5, so a move
    // to 57 puts the thumb at 52 instead of making it jump.
    drag_offset_ = x - thumb.x();
    setSliderDown(true);
    return;
  }
  // Tells mouseReleaseEvent that this press, though no drag, must still end with kEndScroll.
  paging_ = true;
  triggerAction(x < thumb.x() ? SliderPageStepSub : SliderPageStepAdd);
}

void CCustomDrawSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
  if (isSliderDown()) {
    // With tracking on, a changed position triggers SliderMove, which becomes kThumbTrack; a move
    // within the same position reports nothing.
    setSliderPosition(PositionAt(event->position().toPoint().x() - drag_offset_));
    event->accept();
    return;
  }
  SetHot(ThumbRect().contains(event->position().toPoint()));
  event->ignore();
}

void CCustomDrawSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  if (isSliderDown()) {
    setSliderDown(false);
    // setSliderDown has just noted the release; it is reported now so that kThumbPosition comes
    // before kEndScroll.
    ReportPendingMoves();
  } else if (!paging_) {
    // Neither a drag nor a page step is under way, for example after a press ignored because the
    // range is empty.
    return;
  }
  paging_ = false;
  emit Scrolled(ScrollCode::kEndScroll, sliderPosition());
}

void CCustomDrawSliderCtrl::leaveEvent(QEvent* event) {
  SetHot(false);
  QSlider::leaveEvent(event);
}

void CCustomDrawSliderCtrl::SetHot(bool hot) {
  // Mouse tracking calls this for every move over the control, so only a real change repaints.
  if (hot_ == hot) return;
  hot_ = hot;
  update();
}

void CCustomDrawSliderCtrl::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect channel = ChannelRect();
  DrawChannel(painter, channel);
  if (show_ticks) DrawTicks(painter, channel);
  if (thumb_shown_) DrawThumb(painter, ThumbRect());
}

void CCustomDrawSliderCtrl::DrawChannel(QPainter& painter, const QRect& channel) const {
  painter.fillRect(channel, kChannelColour);
  // Each frame takes two of the channel's six rows, which leaves two in the channel colour.
  FrameRect(painter, channel.adjusted(1, 1, -1, -1), kFrameColour);
  FrameRect(painter, channel, kOuterFrameColour);
}

void CCustomDrawSliderCtrl::DrawTicks(QPainter& painter, const QRect& channel) const {
  const int marks = maximum();
  if (marks < 0) return;
  // 7.5 is half the thumb's width, so the end marks lie under the thumb's centre at the ends of
  // its travel. With a channel at 2, 115 wide, and a maximum of 10, first is 9.5, last 109.5 and
  // the step 10; mark 0 covers pixels 8 to 10.
  const double first = channel.x() + 7.5;
  const double last = channel.x() + channel.width() - 7.5;
  // A maximum of 0 gives a single mark and must not be divided by.
  const double step = marks > 0 ? (last - first) / marks : 0.0;
  const int top = channel.y() - 2;
  const int bottom = channel.y() + channel.height() + 2;  // exclusive
  const auto mark = [&](double from, double to) {
    const int left = static_cast<int>(from);
    const int right = static_cast<int>(to);  // exclusive
    if (right > left) painter.fillRect(QRect(left, top, right - left, bottom - top), kFrameColour);
  };
  // More marks than pixels would only merge into one band; it is drawn as such.
  if (marks > channel.width()) {
    mark(first - 1, last + 2);
    return;
  }
  for (int i = 0; i <= marks; ++i) mark(first - 1 + i * step, first + 2 + i * step);
}

void CCustomDrawSliderCtrl::DrawThumb(QPainter& painter, const QRect& thumb) const {
  const int right = thumb.x() + thumb.width();    // exclusive
  const int bottom = thumb.y() + thumb.height();  // exclusive
  // Trims the tall thumb box to a circle in its middle: a box of 15 x 19 gives k = 2 and leaves 15
  // x 15. The ellipse below is made one pixel smaller each way because the one-pixel outline adds
  // that pixel again.
  const int k = (thumb.height() - thumb.width()) / 2;
  painter.save();
  painter.setPen(QPen(outline_, 1));
  if (ThumbHighlighted()) {
    // Ties the pattern, which repeats every 8 pixels, to the thumb's right and top edges, so the
    // checkerboard travels with the thumb.
    painter.setBrushOrigin(right % 8, thumb.y() % 8);
    painter.setBrush(QBrush(CheckerPattern(base_, kFrameColour)));
  } else {
    painter.setBrush(base_);
  }
  // The ellipse fills the box (left, top + k) to (right, bottom - k), edges exclusive.
  painter.drawEllipse(
      QRect(thumb.x(), thumb.y() + k, right - thumb.x() - 1, bottom - k - (thumb.y() + k) - 1));
  painter.restore();
}

}  // namespace skin
