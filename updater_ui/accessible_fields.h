#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>

namespace updater_ui {

// The update screen's percentage field: the pass's progress as the text the core gives
// ("41.0%", empty between passes), drawn centred in its font. To a screen reader it is a
// progress bar whose value is the whole percent, so a listener hears the progress move a
// percent at a time instead of a label renamed at every report.
class PercentageField : public QWidget {
  Q_OBJECT

 public:
  PercentageField(const char* id, QWidget* parent);

  void SetText(const QString& text);
  const QString& text() const { return text_; }
  // The whole percent the text shows; nothing when it shows none.
  std::optional<int> Percent() const { return percent_; }

  QSize sizeHint() const override;

 signals:
  // The whole percent changed (nothing shown: -1); a screen reader is told the same.
  void PercentChanged(int percent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  std::optional<int> percent_;
};

// The slash between the pass's byte counters ("1234 / 5678"): drawn as a label, told to a
// screen reader as a separator, which it passes over.
class CounterSlash : public QLabel {
  Q_OBJECT

 public:
  explicit CounterSlash(QWidget* parent) : QLabel(QStringLiteral("/"), parent) {}
};

// Gives the window's own fields their roles for screen readers: the percentage field a
// progress bar, the message line a status line whose name is its whole text (its tool tip,
// which repeats the text, is not read a second time). Safe to call more than once.
void InstallAccessibleFields();

}  // namespace updater_ui
