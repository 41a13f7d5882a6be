/*
 * Decides what may enter or leave the hexadecimal field, and converts between its text and 32-bit
 * values. The functions keep no state: each works only from its arguments. The editing rules share
 * one aim, that no edit puts anything before the "x" of a prefix or strips the "0" off it, while
 * replacing the whole prefix stays possible. Parsing goes through ParseUnsigned and number output
 * through Printf.
 */
#include "skin/hex_edit_rules.h"

#include <cstdio>

namespace skin::hex_rules {
namespace {

bool IsX(char c) {
  return c == 'x' || c == 'X';
}

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

int DigitValue(char c) {
  if (IsDecimalDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // Above both bases, so the digit loop in ParseUnsigned stops at such a character.
  return 99;
}

// The first character of T, or NUL when T is empty.
char First(std::string_view text) {
  return text.empty() ? '\0' : text[0];
}

bool IsSpace(char c) {
  // The range from tab to carriage return also covers line feed, vertical tab and form feed.
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads an unsigned 32-bit number in `base` (10 or 16) as the C library's strtoul does with a
// 32-bit unsigned long: leading white space, an optional sign (a minus negates modulo 2^32), an
// optional "0x" in base 16, digits up to the first one that does not belong, saturation at the
// largest value on overflow, 0 when no digit follows.
uint32_t ParseUnsigned(std::string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The prefix is skipped only when a digit follows it. A bare "0x" is read as the digit 0, ending
  // at the "x".
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && IsX(text[i + 1]) &&
      IsHexDigit(text[i + 2])) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
    // The value is at most 0xFFFFFFFF before each step, so the 64-bit product cannot overflow.
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(DigitValue(text[i]));
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  // Overflow wins over a minus sign; without overflow, "-1" gives 0xFFFFFFFF.
  if (overflow) return 0xFFFFFFFFu;
  auto result = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - result) : result;
}

std::string Printf(const char* format, uint32_t value) {
  // The longest results, "0xFFFFFFFF" and "4294967295", take 10 characters and the terminator. A
  // format must consume exactly one unsigned value.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, format, static_cast<unsigned>(value));
  return buffer;
}

}  // namespace

bool IsPrefixed(std::string_view text) {
  return text.size() >= 2 && IsX(text[1]);
}

std::optional<char> FilterTypedCharacter(const FieldState& field, char typed) {
  // Anything entered here would land before the "x". A selection from 0 to 2 covers the whole
  // prefix and passes.
  if (IsPrefixed(field.text) && field.start <= 1 && field.end <= 1) return std::nullopt;
  // Must come before the digit tests, which reject "x". With "0" in the field and the caret after
  // it, "X" is entered as "x" and gives "0x".
  if (IsX(typed) && field.start == 1 && First(field.text) == '0') return 'x';
  if (IsDecimalDigit(typed) || (typed >= 'A' && typed <= 'F')) return typed;
  if (typed >= 'a' && typed <= 'f') return static_cast<char>(typed - 'a' + 'A');
  return std::nullopt;
}

bool AllowsCut(const FieldState& field) {
  // Only the first character alone is refused, as cutting it would leave a text starting with "x".
  return !(IsPrefixed(field.text) && field.start == 0 && field.end == 1);
}

bool AllowsDelete(const FieldState& field) {
  // Unlike the cut rule this includes a bare caret at 0, where Delete would remove the "0".
  return !(IsPrefixed(field.text) && field.start == 0 && field.end <= 1);
}

bool AllowsBackspace(const FieldState& field) {
  // An end of 1 means the caret just after the "0" or a selection of it. With the caret at 2,
  // Backspace may take the "x", turning "0x1F" into "01F".
  return !(IsPrefixed(field.text) && First(field.text) == '0' && field.end == 1);
}

bool PasteCheck(const FieldState& field, std::string_view pasted) {
  const bool prefixed = IsPrefixed(field.text);
  const char c0 = First(field.text);
  if (prefixed && field.end <= 1) return false;
  size_t skip = 0;
  if (pasted.size() >= 2 && pasted[0] == '0' && IsX(pasted[1])) {
    // A pasted prefix has to replace the old one completely, or start a field that has none.
    if (prefixed && !(field.start == 0 && field.end >= 2)) return false;
    if (field.start > 0) return false;
    skip = 2;
  }
  if (!pasted.empty()) {
    // The other half of a prefix: "x1F" pasted after a lone "0" makes "0x1F", so its "x" is exempt
    // from the digit test. Anywhere else a leading "x" is refused.
    if (c0 == '0' && IsX(pasted[0])) ++skip;
    if (IsX(pasted[0]) && !(field.start == 1 && field.end >= 1 && c0 == '0')) return false;
  }
  // Spaces and signs fail here too, although ParseUnsigned would read them at the start of a text.
  // An empty paste has nothing to test and passes.
  for (size_t i = skip; i < pasted.size(); ++i) {
    if (!IsHexDigit(pasted[i])) return false;
  }
  return true;
}

std::string RewriteClipboardText(std::string_view text) {
  std::string rewritten(text);
  for (char& c : rewritten) {
    if (IsX(c)) {
      c = 'x';
    } else if (c >= 'a' && c <= 'z') {
      // Only ASCII letters change and the length stays the same, so the bytes of other UTF-8
      // characters survive.
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return rewritten;
}

std::string Convert(std::string_view text, bool updated) {
  // "0x1F" gives "31" here; the line below turns "31" into "0x1F".
  if (updated) return Printf("%u", ParseUnsigned(text, 16));
  return Printf("0x%X", ParseUnsigned(text, 10));
}

uint32_t ParseHex(std::string_view text) {
  return ParseUnsigned(text, 16);
}

std::string FormatValue(uint32_t value, bool hex, int width) {
  if (!hex) return Printf("%u", value);
  // The width pads but never cuts: 0x5 gives "05" and 0x123 gives "123".
  if (width == 0) return Printf("%02X", value);
  if (width == 1) return Printf("%04X", value);
  return Printf("%08X", value);
}

int DigitLimit(int width) {
  if (width == 0) return 2;
  if (width == 1) return 4;
  // Has to match the padding in FormatValue, where other widths also mean eight digits.
  return 8;
}

MenuEnabled ContextMenuState(const MenuInput& input) {
  const FieldState& field = input.field;
  const bool has_selection = field.start != field.end;
  // The same case that AllowsCut refuses, so the menu and the keyboard agree.
  const bool first_only = IsPrefixed(field.text) && field.start == 0 && field.end == 1;
  MenuEnabled menu;
  menu.undo = input.can_undo && !input.read_only;
  menu.copy = has_selection;
  menu.cut = has_selection && !input.read_only && !first_only;
  menu.del = menu.cut;
  // The test for a value comes first because the paste check dereferences the text.
  menu.paste = input.clipboard_text.has_value() && !input.read_only &&
               (!input.clipboard_opened || PasteCheck(field, *input.clipboard_text));
  const int length = static_cast<int>(field.text.size());
  const bool all_selected = field.start == 0 && field.end >= length;
  menu.select_all = !field.text.empty() && !all_selected;
  // A prefix on its own has no digits to convert.
  menu.convert = !field.text.empty() && field.text != "0x";
  return menu;
}

ColourScheme SchemeFor(bool updated) {
  if (updated) return {0x4A7384, 0xDBF7DC};
  return {0xC0610A, 0xFBF4AA};
}

}  // namespace skin::hex_rules
