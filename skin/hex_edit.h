#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "skin/hex_edit_rules.h"

namespace skin {

// An entry field for hexadecimal numbers: it filters keystrokes and pastes, keeps a "0x"
// prefix intact, has its own context menu with a decimal/hexadecimal "Convert", and changes
// from its fresh colours to its updated colours once its content has been set or edited.
//
// The field's length limit is its digit limit (SetDigitLimit, or SetValue), which, like the
// limit of the platform's edit fields, applies only to what the user types or pastes: a text
// set by the program (setText, SetValue, "Convert") is never cut short. Do not use
// QLineEdit::setMaxLength on this field, as Qt cuts every text down to that length.
class CHexEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit CHexEdit(QWidget* parent = nullptr);

  // Sets the text from a value (see hex_rules::FormatValue) and limits the field's length to
  // the width's digits (2, 4 or 8) when hex. Counts as an update.
  void SetValue(uint32_t value, bool hex, int width);
  // The text read as a hexadecimal number (a leading "0x" allowed); 0 when it has no digits.
  uint32_t HexValue() const;

  // The most characters the user can bring into the field by typing or pasting; 0: no limit.
  void SetDigitLimit(int characters) { digit_limit_ = characters; }
  int digit_limit() const { return digit_limit_; }

  bool updated() const { return updated_; }

  // The context menu for the field's present state, with its items greyed by the rules; its
  // actions run the menu commands when triggered. The right button shows it at the mouse.
  std::unique_ptr<QMenu> CreateContextMenu();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void MarkUpdated();
  void ApplyScheme();
  void RunMenuCommand(int command);

  // The text and selection as the rules see them (one character per position).
  hex_rules::FieldState Field() const;
  hex_rules::FieldState CaretAt(int position) const;
  // The clipboard's text, nothing when it holds none.
  static std::optional<std::string> ClipboardText(QClipboard::Mode mode);
  // Whether the control keys of `event` may reach the field.
  bool ControlKeyAllowed(const QKeyEvent& event) const;
  // Enters typed text through the character filter; false when it is not typed text.
  bool TypeText(const QString& text);
  // Pastes `pasted` at the selection when the paste check allows it (true then).
  bool PasteChecked(const std::optional<std::string>& pasted, const hex_rules::FieldState& field);
  // Replaces the selection with as much of `text` as the digit limit leaves room for.
  void InsertLimited(const QString& text);
  bool DropAllowed(const QDropEvent& event);

  bool updated_ = false;
  int digit_limit_ = 0;
};

}  // namespace skin
