#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPolygon>

namespace skin {

// The pentagon of a client rectangle (left l, top t, right r, bottom b as exclusive edges, cut c):
// (l - 1 + c, b), (r, b), (r, t - 1), (l - 1, t - 1), (l - 1, b - c). With c = 0 it is the
// rectangle grown by one pixel to the top and the left.
QPolygon PentagonPoints(const QRect& client, int corner_cut);

// A flat push button whose window is a pentagon with its bottom-left corner cut off. Clicks
// outside the pentagon do not reach it. Drawn with the face fill (the pressed fill while held
// down), a one-pixel outline and its text centred in the text colour.
class CPolygonButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit CPolygonButton(const QString& text = {}, QWidget* parent = nullptr);

  // The cut used for drawing from now on. The window's mask keeps the cut the button had when
  // it was made (12), as the title-strip buttons need.
  void SetCornerCut(int pixels);
  int corner_cut() const { return corner_cut_; }

  void SetTextColor(const QColor& colour);
  void SetFaceColor(const QColor& colour);
  void SetPressedColor(const QColor& colour);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  static constexpr int kMaskCornerCut = 12;
  int corner_cut_ = kMaskCornerCut;
  QColor face_{35, 42, 50};
  QColor pressed_{111, 101, 49};
  QColor outline_{0, 0, 0};
  QColor text_{255, 255, 255};
};

}  // namespace skin
