/*
 * Puts the pseudo-translation in place and then inspects a widget tree for texts that did not take
 * it or have no room for it. PseudoTranslation must exist before the widgets fetch their texts,
 * and its English set is what TextProblems compares against. TextProblems makes one pass over the
 * single controls and a second over pairs of them, and returns readable lines instead of failing
 * by itself.
 */
#include "text_checks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include "skin/text_fit.h"

namespace translations_test {
namespace {

QString Describe(const QWidget* widget, const QString& text) {
  // The three-argument arg() substitutes in one pass, so a %1 inside the shown text is not
  // replaced in turn.
  return QStringLiteral("%1 (%2 \"%3\")")
      .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()), text);
}

// The text a control shows, and whether it is one this check reads.
bool ShownText(const QWidget* widget, QString& text) {
  if (const auto* label = qobject_cast<const QLabel*>(widget)) {
    text = label->text();
  } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
    text = button->text();
  } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
    text = group->title();
  } else {
    return false;
  }
  return !text.isEmpty();
}

// Whether the control shows its text whole.
bool Whole(const QWidget* widget, const QString& text) {
  // The size hint of a check box or radio button covers the indicator as well as the text, so it
  // is compared with the full width.
  if (qobject_cast<const QCheckBox*>(widget) != nullptr ||
      qobject_cast<const QRadioButton*>(widget) != nullptr ||
      qobject_cast<const QGroupBox*>(widget) != nullptr) {
    return widget->sizeHint().width() <= widget->width();
  }
  return skin::TextFits(widget, text);
}

}  // namespace

PseudoTranslation::PseudoTranslation() {
  QString error;
  catalogue_ = ReadCatalogue(GermanCatalogue(), error);
  for (const Message& message : catalogue_) english_.insert(message.source);
  translator_ = std::make_unique<PseudoTranslator>(catalogue_);
  QCoreApplication::installTranslator(translator_.get());
}

PseudoTranslation::~PseudoTranslation() {
  // The application does not own the translator, so it is taken out here, before the member is
  // destroyed.
  QCoreApplication::removeTranslator(translator_.get());
}

std::vector<std::string> TextProblems(const QWidget* root, const QSet<QString>& english,
                                      const QSet<QString>& exempt) {
  // The layouts place their controls when their requests are handled: first those pending.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  std::vector<std::string> problems;
  std::vector<const QWidget*> shown;
  for (const QWidget* widget : root->findChildren<const QWidget*>()) {
    QString text;
    // isVisibleTo asks whether the widget would show if root did, so root itself need not be on
    // screen.
    if (!widget->isVisibleTo(root) || !ShownText(widget, text)) continue;
    const QString what = Describe(widget, text);
    if (english.contains(text)) problems.push_back(("left in English: " + what).toStdString());
    if (english.contains(widget->accessibleName())) {
      problems.push_back(("accessible name left in English: " + what).toStdString());
    }
    // Exempt controls have been checked for English by now; they skip both the fit check and the
    // overlap pass.
    if (exempt.contains(widget->objectName())) continue;
    if (!Whole(widget, text)) problems.push_back(("cut short: " + what).toStdString());
    shown.push_back(widget);
  }
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      const QWidget* a = shown[i];
      const QWidget* b = shown[j];
      // Geometry is relative to the parent, so only siblings can be compared. Starting j at i + 1
      // reports a pair once, and controls that merely touch do not intersect.
      if (a->parentWidget() != b->parentWidget()) continue;
      if (a->geometry().intersects(b->geometry())) {
        QString ta, tb;
        ShownText(a, ta);
        ShownText(b, tb);
        problems.push_back(
            ("overlap: " + Describe(a, ta) + " and " + Describe(b, tb)).toStdString());
      }
    }
  }
  return problems;
}

}  // namespace translations_test
