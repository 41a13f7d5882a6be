#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

namespace updater_ui {

// The window's message line: a text that wraps onto as many lines as the line's height holds
// (two in the update screen) and is cut with "…" beyond that, the whole text then in its tool
// tip. `text()` and what a screen reader reads stay the whole text.
class MessageLine : public QLabel {
  Q_OBJECT

 public:
  MessageLine(const char* id, QWidget* parent);

  // Shows `text` and, when it does not fit, gives the whole of it as the tool tip.
  void SetMessage(const QString& text);
  // The lines as they are drawn at the line's present size and font.
  QStringList ShownLines() const;

 signals:
  // A new text is shown; a screen reader is told it once, as the line's new name.
  void MessageChanged(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int MaxLines() const;
  void UpdateToolTip();
};

}  // namespace updater_ui
