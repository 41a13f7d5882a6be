#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The rules of the hexadecimal entry field, as plain functions of its text and selection, so
// that the widget only maps key, paste and menu events onto them.
namespace skin::hex_rules {

// The field's text T and its selection [start, end) (start == end: the caret).
struct FieldState {
  std::string text;
  int start = 0;
  int end = 0;
};

// T counts as prefixed when its second character is "x" or "X".
bool IsPrefixed(std::string_view text);

// A printable character typed into the field: the character to enter (upper-cased, or "x"
// after a lone leading "0"), or nothing when the keystroke is swallowed.
std::optional<char> FilterTypedCharacter(const FieldState& field, char typed);

// Control keys: whether the key reaches the field.
bool AllowsCut(const FieldState& field);        // Ctrl+X
bool AllowsDelete(const FieldState& field);     // Delete
bool AllowsBackspace(const FieldState& field);  // Backspace

// Whether clipboard text P may be pasted into the field.
bool PasteCheck(const FieldState& field, std::string_view pasted);

// The clipboard's text as the menu commands leave it: every letter in upper case, except that
// "x" and "X" become "x".
std::string RewriteClipboardText(std::string_view text);

// "Con&vert": an updated field's hexadecimal text (with or without "0x") becomes its unsigned
// decimal form; a fresh field's decimal text becomes "0x%X". Digits that do not parse end the
// number, as a C library conversion does; no digits give 0.
std::string Convert(std::string_view text, bool updated);

// The text read as a hexadecimal number the same way (a leading "0x" allowed; 0 without digits).
uint32_t ParseHex(std::string_view text);

// SetValue's text: not hex "%u"; hex with width 0 "%02X", width 1 "%04X", other widths "%08X".
std::string FormatValue(uint32_t value, bool hex, int width);
// The field length that matches a SetValue width (2, 4 or 8 characters).
int DigitLimit(int width);

// What the context menu offers: which items are enabled.
struct MenuInput {
  FieldState field;
  bool can_undo = false;
  bool read_only = false;
  // The clipboard's text; nothing when the clipboard holds no text.
  std::optional<std::string> clipboard_text;
  // False when the clipboard could not be opened: the paste check is then skipped.
  bool clipboard_opened = true;
};

struct MenuEnabled {
  bool undo = false;
  bool cut = false;
  bool copy = false;
  bool paste = false;
  bool del = false;
  bool select_all = false;
  bool convert = false;
};

MenuEnabled ContextMenuState(const MenuInput& input);

// The two colour schemes, chosen by `updated`.
struct ColourScheme {
  uint32_t text_rgb;        // 0xRRGGBB
  uint32_t background_rgb;  // 0xRRGGBB
};
ColourScheme SchemeFor(bool updated);

}  // namespace skin::hex_rules
