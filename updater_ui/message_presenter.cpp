#include "updater_ui/message_presenter.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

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

QString Words(const char* english) {
  return QCoreApplication::translate("updater_ui::DialogPresenter", english);
}

// "All" means every file: on this system a name needs no dot, so the pattern is "*".
QString AllFilesFilter() {
  return Words(QT_TRANSLATE_NOOP("updater_ui::DialogPresenter", "All (*)"));
}

}  // namespace

QString DialogPresenter::FileFilters() {
  return AllFilesFilter() + QStringLiteral(";;") +
         Words(QT_TRANSLATE_NOOP("updater_ui::DialogPresenter", "Text (*.TXT)"));
}

void DialogPresenter::ShowMessage(updater_texts::MessageKind kind, const QString& title,
                                  const QString& text) {
  QMessageBox box(IconFor(kind), title, text, QMessageBox::Ok, parent_);
  // Modal to its window: the window system places it over that window and keeps it there.
  box.setWindowModality(Qt::WindowModal);
  box.exec();
}

bool DialogPresenter::AskToProceed(updater_texts::MessageKind kind, const QString& title,
                                   const QString& text) {
  QMessageBox box(IconFor(kind), title, text, QMessageBox::Ok | QMessageBox::Cancel, parent_);
  box.setWindowModality(Qt::WindowModal);
  // Going on is the user's explicit choice: Enter on the opened box keeps to the safe side.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setEscapeButton(QMessageBox::Cancel);
  // Escape and the frame's close button end the box with its escape button, Cancel.
  box.exec();
  return box.clickedButton() == box.button(QMessageBox::Ok);
}

void DialogPresenter::ShowAbout(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent_);
  box.setIconPixmap(skin::BurnboxIcon().pixmap(48, 48));
  box.exec();
}

std::optional<QString> DialogPresenter::ChooseBurnFile() {
  return ChooseFile(Words(QT_TRANSLATE_NOOP("updater_ui::DialogPresenter", "Burn File")),
                    QFileDialog::AcceptOpen);
}

std::optional<QString> DialogPresenter::ChooseDumpFile() {
  // The save dialog asks before it replaces an existing file.
  return ChooseFile(Words(QT_TRANSLATE_NOOP("updater_ui::DialogPresenter", "Dump File")),
                    QFileDialog::AcceptSave);
}

std::optional<QString> DialogPresenter::ChooseFile(const QString& title,
                                                   QFileDialog::AcceptMode mode) {
  QFileDialog chooser(parent_, title, start_folder_, FileFilters());
  chooser.setAcceptMode(mode);
  chooser.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
  chooser.selectNameFilter(AllFilesFilter());
  // The toolkit's own chooser makes its widgets when it is shown.
  QTimer::singleShot(0, &chooser, [&chooser] { FitFileColumns(chooser); });
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return chooser.selectedFiles().constFirst();
}

void DialogPresenter::FitFileColumns(QFileDialog& chooser) {
  // The toolkit's own chooser opens at about its parent's width, too narrow for the size and
  // date columns: it opens wide enough for them at the font in use, and those columns take the
  // width of their contents while the name column takes the rest. A desktop's own chooser has
  // no such columns and is left as it is.
  const QList<QHeaderView*> headers = chooser.findChildren<QHeaderView*>();
  if (headers.isEmpty()) return;
  const QFontMetrics metrics(chooser.font());
  QRect frame = chooser.geometry();
  const QPoint centre = frame.center();
  frame.setSize(
      frame.size().expandedTo(QSize(metrics.averageCharWidth() * 100, metrics.height() * 26)));
  frame.moveCenter(centre);
  chooser.setGeometry(frame);
  for (QHeaderView* header : headers) {
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

}  // namespace updater_ui
