/*
 * Lets typing, pastes, drops and menu commands change the text only as hex_rules permits. The
 * handlers pack the text with the selection, or with the position under the mouse, into a
 * FieldState, ask the rules, and swallow what these refuse. What passes goes in through insert,
 * cut to the room digit_limit_ leaves. Texts set by the program skip both the rules and the limit.
 * Any change of the text reaches MarkUpdated through textChanged, which switches the colours once
 * and for good.
 */
#include "skin/hex_edit.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

namespace skin {
namespace {

// The order matters: RunMenuCommand treats everything up to kDelete as an edit command that first
// rewrites the clipboard, so a new command belongs on the side of kDelete that fits it.
enum MenuCommand { kUndo, kCut, kCopy, kPaste, kDelete, kSelectAll, kConvert };

// The field's text with one character per position, as the rules count them: characters
// outside ASCII become "?", which no rule accepts as a digit.
std::string AsciiText(const QString& text) {
  std::string ascii;
  ascii.reserve(static_cast<size_t>(text.size()));
  // One char for each UTF-16 unit keeps the line edit's cursor and selection positions valid as
  // indexes into the result; UTF-8 would shift them.
  for (QChar c : text) ascii.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
  return ascii;
}

QColor FromRgb(uint32_t rgb) {
  return QColor::fromRgb(static_cast<QRgb>(rgb));
}

}  // namespace

// The fresh colours are set before the signal is connected; from then on the first change of text
// marks the field as updated.
CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {
  ApplyScheme();
  connect(this, &QLineEdit::textChanged, this, &CHexEdit::MarkUpdated);
}

void CHexEdit::SetValue(uint32_t value, bool hex, int width) {
  if (hex) SetDigitLimit(hex_rules::DigitLimit(width));
  setText(QString::fromStdString(hex_rules::FormatValue(value, hex, width)));
  // textChanged stays silent when the new text equals the old one, so the update is also marked
  // here.
  MarkUpdated();
}

uint32_t CHexEdit::HexValue() const {
  return hex_rules::ParseHex(AsciiText(text()));
}

void CHexEdit::MarkUpdated() {
  // Later edits stop here, so the palette is rebuilt only on the first one.
  if (updated_) return;
  updated_ = true;
  ApplyScheme();
}

void CHexEdit::ApplyScheme() {
  const hex_rules::ColourScheme scheme = hex_rules::SchemeFor(updated_);
  QPalette colours = palette();
  // The disabled group keeps its own text colour, so a disabled field still looks greyed; only its
  // background follows the scheme below.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    colours.setColor(group, QPalette::Text, FromRgb(scheme.text_rgb));
  }
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    colours.setColor(group, QPalette::Base, FromRgb(scheme.background_rgb));
  }
  setPalette(colours);
  update();
}

hex_rules::FieldState CHexEdit::Field() const {
  hex_rules::FieldState field{AsciiText(text()), cursorPosition(), cursorPosition()};
  if (hasSelectedText()) {
    field.start = selectionStart();
    field.end = selectionEnd();
  }
  return field;
}

// For pastes and drops at the mouse, which go in at that position whatever is selected now.
hex_rules::FieldState CHexEdit::CaretAt(int position) const {
  return {AsciiText(text()), position, position};
}

std::optional<std::string> CHexEdit::ClipboardText(QClipboard::Mode mode) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode);
  if (mime == nullptr || !mime->hasText()) return std::nullopt;
  return mime->text().toStdString();
}

// Word and line deletions are judged by where they start, like a plain Delete or Backspace, since
// they too could take the "0" and leave the "x".
bool CHexEdit::ControlKeyAllowed(const QKeyEvent& event) const {
  const hex_rules::FieldState field = Field();
  if (event.matches(QKeySequence::Cut) && !hex_rules::AllowsCut(field)) return false;
  const bool deletes_forward = event.key() == Qt::Key_Delete ||
                               event.matches(QKeySequence::DeleteEndOfLine) ||
                               event.matches(QKeySequence::DeleteEndOfWord);
  if (deletes_forward && !hex_rules::AllowsDelete(field)) return false;
  const bool deletes_back =
      event.key() == Qt::Key_Backspace || event.matches(QKeySequence::DeleteStartOfWord);
  return !(deletes_back && !hex_rules::AllowsBackspace(field));
}

void CHexEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    // Pasted here rather than by the line edit, so that the digit limit applies.
    PasteChecked(ClipboardText(QClipboard::Clipboard), Field());
    event->accept();
    return;
  }
  // A refused key is accepted, not ignored, so that it does not travel on to the parent widget.
  if (!ControlKeyAllowed(*event)) {
    event->accept();
    return;
  }
  // Ctrl and Meta combinations, and keys without printable text such as the arrows, fall through
  // to the line edit.
  const bool shortcut = event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
  if (!shortcut && !isReadOnly() && TypeText(event->text())) {
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CHexEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Composed input goes through the same filter as keystrokes; nothing is composed in place.
  if (!isReadOnly()) TypeText(event->commitString());
  event->accept();
}

// True means the input has been dealt with, which includes characters that were refused; only
// false lets keyPressEvent pass the key on.
bool CHexEdit::TypeText(const QString& text) {
  if (text.isEmpty() || !text.front().isPrint()) return false;
  if (text.size() != 1 || text.front().unicode() >= 0x80) return true;  // swallowed
  const std::optional<char> entered =
      hex_rules::FilterTypedCharacter(Field(), static_cast<char>(text.front().unicode()));
  if (!entered) return true;
  // The typed character replaces the selection, so selected characters do not count. With a limit
  // of 4 and "12AB", typing over a selected "AB" gives 4 - 2 + 1 = 3 and fits; with nothing
  // selected it gives 5 and is swallowed.
  const qsizetype length_after = this->text().size() - selectedText().size() + 1;
  if (digit_limit_ > 0 && length_after > digit_limit_) return true;
  insert(QString(QChar(*entered)));
  return true;
}

bool CHexEdit::PasteChecked(const std::optional<std::string>& pasted,
                            const hex_rules::FieldState& field) {
  if (isReadOnly() || !pasted || !hex_rules::PasteCheck(field, *pasted)) return false;
  InsertLimited(QString::fromStdString(*pasted));
  return true;
}

void CHexEdit::InsertLimited(const QString& text) {
  QString fitting = text;
  if (digit_limit_ > 0) {
    // With a limit of 8, six characters in the field and two of them selected, 8 - (6 - 2) = 4
    // characters fit. A text set by the program may already exceed the limit, which makes the room
    // negative; it then counts as 0.
    const qsizetype room = digit_limit_ - (this->text().size() - selectedText().size());
    fitting.truncate(std::max<qsizetype>(room, 0));
  }
  insert(fitting);
}

// The enabled states are a snapshot, so a menu should be built just before it is shown. The field
// is the menu's parent as well, so the caller must release the menu before the field is destroyed,
// or it would be deleted twice.
std::unique_ptr<QMenu> CHexEdit::CreateContextMenu() {
  hex_rules::MenuInput input;
  input.field = Field();
  input.can_undo = isUndoAvailable();
  input.read_only = isReadOnly();
  input.clipboard_text = ClipboardText(QClipboard::Clipboard);
  const hex_rules::MenuEnabled enabled = hex_rules::ContextMenuState(input);

  auto menu = std::make_unique<QMenu>(this);
  const auto add = [&](const QString& text, MenuCommand command, bool is_enabled) {
    QAction* action = menu->addAction(text);
    action->setEnabled(is_enabled);
    // The command is captured by value because the parameters of `add` are gone by the time the
    // action fires.
    connect(action, &QAction::triggered, this, [this, command] { RunMenuCommand(command); });
  };
  add(tr("&Undo"), kUndo, enabled.undo);
  menu->addSeparator();
  add(tr("Cu&t"), kCut, enabled.cut);
  add(tr("&Copy"), kCopy, enabled.copy);
  add(tr("&Paste"), kPaste, enabled.paste);
  add(tr("&Delete"), kDelete, enabled.del);
  menu->addSeparator();
  add(tr("Select &All"), kSelectAll, enabled.select_all);
  menu->addSeparator();
  add(tr("Con&vert"), kConvert, enabled.convert);
  return menu;
}

void CHexEdit::contextMenuEvent(QContextMenuEvent* event) {
  setFocus(Qt::PopupFocusReason);
  const std::unique_ptr<QMenu> menu = CreateContextMenu();
  // Blocks until the menu closes, so the menu outlives its use and is freed on return.
  menu->exec(event->globalPos());
  event->accept();
}

void CHexEdit::RunMenuCommand(int command) {
  if (command <= kDelete) {
    // The edit commands first leave the clipboard's letters in upper case (with a lower-case x).
    if (const std::optional<std::string> clip = ClipboardText(QClipboard::Clipboard)) {
      const std::string rewritten = hex_rules::RewriteClipboardText(*clip);
      // Setting the text replaces all formats the clipboard holds, so it is left alone when the
      // letters are already right.
      if (rewritten != *clip)
        QGuiApplication::clipboard()->setText(QString::fromStdString(rewritten));
    }
  }
  switch (command) {
    case kUndo:
      undo();
      break;
    case kCut:
      cut();
      break;
    case kCopy:
      copy();
      break;
    case kPaste:
      if (!isReadOnly()) {
        // Read again after the rewriting above, so a clipboard of "0X1f" goes in as "0x1F". The
        // paste check was made when the menu set this item's state.
        if (const std::optional<std::string> clip = ClipboardText(QClipboard::Clipboard)) {
          InsertLimited(QString::fromStdString(*clip));
        }
      }
      break;
    case kDelete:
      // Without a selection, del() would remove the character after the caret.
      if (hasSelectedText() && !isReadOnly()) del();
      break;
    case kSelectAll:
      selectAll();
      break;
    case kConvert:
      // The result may be longer than the digit limit: "FFFFFFFF" becomes the ten characters
      // "4294967295".
      setText(QString::fromStdString(hex_rules::Convert(AsciiText(text()), updated_)));
      break;
    default:
      break;
  }
}

void CHexEdit::mouseReleaseEvent(QMouseEvent* event) {
  // The selection paste of the middle button passes the same check as any other paste.
  if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
    const int position = cursorPositionAt(event->position().toPoint());
    const std::optional<std::string> pasted = ClipboardText(QClipboard::Selection);
    // The text goes in at the mouse, so the check uses a bare caret there, and the selection is
    // dropped first so that nothing is replaced.
    if (!isReadOnly() && pasted && hex_rules::PasteCheck(CaretAt(position), *pasted)) {
      deselect();
      setCursorPosition(position);
      InsertLimited(QString::fromStdString(*pasted));
    }
    // Accepted even when the paste was refused, as the line edit would otherwise paste the text
    // unchecked.
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

bool CHexEdit::DropAllowed(const QDropEvent& event) {
  const QMimeData* mime = event.mimeData();
  // Text dragged out of this same field is refused as well.
  if (isReadOnly() || event.source() == this || mime == nullptr || !mime->hasText()) return false;
  const int position = cursorPositionAt(event.position().toPoint());
  return hex_rules::PasteCheck(CaretAt(position), mime->text().toStdString());
}

void CHexEdit::dragEnterEvent(QDragEnterEvent* event) {
  // Only the kind of data is tested on entry; whether it fits depends on the position, which
  // dragMoveEvent checks as the mouse moves.
  if (event->mimeData() != nullptr && event->mimeData()->hasText() && !isReadOnly()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CHexEdit::dragMoveEvent(QDragMoveEvent* event) {
  if (DropAllowed(*event)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void CHexEdit::dropEvent(QDropEvent* event) {
  // Checked again for the final position, because this is where the text changes.
  if (!DropAllowed(*event)) {
    event->ignore();
    return;
  }
  deselect();
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  InsertLimited(event->mimeData()->text());
  event->acceptProposedAction();
  setFocus(Qt::MouseFocusReason);
}

}  // namespace skin
