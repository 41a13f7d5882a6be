/*
 * Implements the percentage field and gives the update screen's own widgets their screen reader
 * roles. SetText stores and repaints the text and announces the whole percent when that has
 * changed. The accessible objects keep no copy and read text and percent back from their widget.
 * InstallAccessibleFields registers the factory that pairs the widgets with these objects.
 */
#include "updater_ui/accessible_fields.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <mutex>

#include "updater_ui/message_line.h"

namespace updater_ui {
namespace {

// Cuts the last character, parses the rest and drops the fraction: "41.7%" gives 41. An empty or
// non-numeric text gives nothing, which stays distinct from 0.
std::optional<int> WholePercent(const QString& text) {
  if (!text.endsWith(QLatin1Char('%'))) return std::nullopt;
  bool ok = false;
  const double value = text.chopped(1).trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return std::clamp(static_cast<int>(value), 0, 100);
}

class PercentageAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit PercentageAccessible(PercentageField* field)
      : QAccessibleWidget(field, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The object has two bases, so the pointer must be converted to the value base before it
    // becomes a void*; otherwise Qt would use the wrong address.
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) {
      return QCoreApplication::translate("updater_ui::PercentageField", "Update progress");
    }
    if (kind == QAccessible::Value) return Field()->text();
    return QAccessibleWidget::text(kind);
  }
  // Assistive tools expect a number, so a field without a percent reports 0 here, while
  // PercentChanged reports -1.
  QVariant currentValue() const override { return Field()->Percent().value_or(0); }
  void setCurrentValue(const QVariant&) override {}  // the progress is the device's, not set
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const PercentageField* Field() const { return static_cast<const PercentageField*>(widget()); }
};

class MessageLineAccessible : public QAccessibleWidget {
 public:
  explicit MessageLineAccessible(MessageLine* line)
      : QAccessibleWidget(line, QAccessible::StatusBar) {}

  QString text(QAccessible::Text kind) const override {
    const auto* line = static_cast<const MessageLine*>(widget());
    if (kind == QAccessible::Name) return line->text();
    if (kind == QAccessible::Description) return {};
    return QAccessibleWidget::text(kind);
  }
};

// The names must match the widgets' meta-object names, namespace included. A null result leaves
// the object to other factories.
QAccessibleInterface* FieldFactory(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String("updater_ui::PercentageField"))
    return new PercentageAccessible(static_cast<PercentageField*>(object));
  if (class_name == QLatin1String("updater_ui::MessageLine"))
    return new MessageLineAccessible(static_cast<MessageLine*>(object));
  if (class_name == QLatin1String("updater_ui::CounterSlash"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Separator);
  return nullptr;
}

}  // namespace

PercentageField::PercentageField(const char* id, QWidget* parent) : QWidget(parent) {
  if (id != nullptr) setObjectName(QString::fromLatin1(id));
}

void PercentageField::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  update();
  const std::optional<int> percent = WholePercent(text);
  if (percent == percent_) return;
  // Stored before anyone is told, because the accessible object answers from Percent(). A step
  // from "41.0%" to "41.9%" does not get this far, as both are 41.
  percent_ = percent;
  QAccessibleValueChangeEvent event(this, percent.value_or(0));
  QAccessible::updateAccessibility(&event);
  emit PercentChanged(percent.value_or(-1));
}

// Measures the longest percentage, so the field's wanted size does not change with its current
// text.
QSize PercentageField::sizeHint() const {
  return {fontMetrics().horizontalAdvance(QStringLiteral("100.0%")), fontMetrics().height()};
}

void PercentageField::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text_);
}

void InstallAccessibleFields() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(&FieldFactory); });
}

}  // namespace updater_ui
