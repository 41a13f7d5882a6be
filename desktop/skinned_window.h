#pragma once

#include <QColor>
#include <QMenu>
#include <QWidget>
#include <memory>

namespace desktop {

// A frameless window that draws itself, as both programs' windows are: a title strip across
// its top in the skin's colour that moves the window when dragged and opens the title menu on
// a right click; Alt+Space, the Menu key and Shift+F10 open that menu whichever control has
// the focus (as a shortcut it is taken before a focused button could read it as Space and
// press itself); Enter presses the focused button and Escape does nothing, so neither closes
// the window; buttons drawn as icons take their spoken names as tool tips.
class SkinnedWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SkinnedWindow(QWidget* parent = nullptr);

  // The title strip's height in pixels.
  int title_strip_height() const { return strip_height_; }
  // The title menu, on a right click in the title strip and on Alt+Space.
  virtual std::unique_ptr<QMenu> CreateTitleMenu() = 0;
  // Opens the title menu below the title strip, as Alt+Space does.
  void ShowTitleMenu();

 protected:
  void SetTitleStrip(int height, const QColor& colour);

  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int strip_height_ = 32;
  QColor strip_colour_;
};

}  // namespace desktop
