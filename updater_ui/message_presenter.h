#pragma once

#include <QFileDialog>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "updater_texts/updater_texts.h"

namespace updater_ui {

// Shows the window's message boxes and file choosers. The window asks through this interface
// so that tests can record and answer them without a modal loop.
class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  // A message box with an OK button; returns once the user has closed it.
  virtual void ShowMessage(updater_texts::MessageKind kind, const QString& title,
                           const QString& text) = 0;
  // A question with OK and Cancel; true when the user chose OK. Cancel, Escape and closing
  // the box answer false.
  virtual bool AskToProceed(updater_texts::MessageKind kind, const QString& title,
                            const QString& text) = 0;
  // The About box: the program's icon, its name and version, an OK button.
  virtual void ShowAbout(const QString& title, const QString& text) = 0;
  // The "Burn File" chooser: an existing file; nothing when the user cancels.
  virtual std::optional<QString> ChooseBurnFile() = 0;
  // The "Dump File" chooser: a file to create or replace (the user confirms a replacement).
  virtual std::optional<QString> ChooseDumpFile() = 0;
};

// The desktop's dialogs (QMessageBox, QFileDialog), owned by `parent`'s window.
class DialogPresenter final : public MessagePresenter {
 public:
  // The file choosers open in `start_folder` (the folder of the firmware images).
  explicit DialogPresenter(QWidget* parent, QString start_folder = {})
      : parent_(parent), start_folder_(std::move(start_folder)) {}

  void ShowMessage(updater_texts::MessageKind kind, const QString& title,
                   const QString& text) override;
  bool AskToProceed(updater_texts::MessageKind kind, const QString& title,
                    const QString& text) override;
  void ShowAbout(const QString& title, const QString& text) override;
  std::optional<QString> ChooseBurnFile() override;
  std::optional<QString> ChooseDumpFile() override;

  // The file choosers' filters: everything (selected first), or text files.
  static QString FileFilters();
  // Sizes a chooser so that its columns show their contents whole.
  static void FitFileColumns(QFileDialog& chooser);

 private:
  std::optional<QString> ChooseFile(const QString& title, QFileDialog::AcceptMode mode);
  QWidget* parent_;
  QString start_folder_;
};

}  // namespace updater_ui
