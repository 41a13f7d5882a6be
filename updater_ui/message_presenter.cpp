#include "updater_ui/message_presenter.h"

#include <QFileDialog>
#include <QMessageBox>

#include "skin/artwork.h"

namespace updater_ui {
namespace {

QMessageBox::Icon IconFor(updater_texts::MessageKind kind) {
  switch (kind) {
    case updater_texts::MessageKind::kError:
      return QMessageBox::Critical;
    case updater_texts::MessageKind::kWarning:
      return QMessageBox::Warning;
    case updater_texts::MessageKind::kInformation:
      break;
  }
  return QMessageBox::Information;
}

}  // namespace

QString DialogPresenter::FileFilters() {
  // "All" means every file: on this system a name needs no dot, so the pattern is "*".
  return QStringLiteral("All (*);;Text (*.TXT)");
}

void DialogPresenter::ShowMessage(updater_texts::MessageKind kind, const QString& title,
                                  const QString& text) {
  QMessageBox box(IconFor(kind), title, text, QMessageBox::Ok, parent_);
  box.exec();
}

void DialogPresenter::ShowAbout(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
  box.setIconPixmap(skin::BurnboxIcon().pixmap(48, 48));
  box.exec();
}

std::optional<QString> DialogPresenter::ChooseBurnFile() {
  QString selected = QStringLiteral("All (*)");
  const QString path = QFileDialog::getOpenFileName(parent_, QStringLiteral("Burn File"),
                                                    start_folder_, FileFilters(), &selected);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

std::optional<QString> DialogPresenter::ChooseDumpFile() {
  QString selected = QStringLiteral("All (*)");
  // The save dialog asks before it replaces an existing file.
  const QString path = QFileDialog::getSaveFileName(parent_, QStringLiteral("Dump File"),
                                                    start_folder_, FileFilters(), &selected);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace updater_ui
