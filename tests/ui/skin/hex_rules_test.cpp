/*
 * Checks the hex field's rules as plain functions, without a widget: formatting, typed keys, cut
 * and delete, paste, conversion, menu greying and colours. Most tests loop over a table and name
 * the failing row in the message. A field is given as its text with the start and end of the
 * selection, the end being exclusive; equal values mean a caret with nothing selected.
 */
#include <gtest/gtest.h>

#include "skin/hex_edit_rules.h"

namespace skin::hex_rules {
namespace {

struct FormatCase {
  uint32_t value;
  bool hex;
  // A code, not a count of digits: 0, 1 and 2 stand for 2, 4 and 8 digits. It sets a minimum, so
  // 0xABC with code 0 keeps its three digits. Code 7 also pads to eight.
  int width;
  const char* text;
};

TEST(HexRules, FormatValueByWidth) {
  const FormatCase cases[] = {
      {0x1234, true, 1, "1234"},
      {144, true, 0, "90"},
      {0xD8000004, true, 2, "D8000004"},
      {4660, false, 1, "4660"},
      {0, true, 0, "00"},
      {0xABC, true, 0, "ABC"},
      {0xF, true, 7, "0000000F"},
      {4294967295u, false, 0, "4294967295"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatValue(c.value, c.hex, c.width), c.text) << c.value << " width " << c.width;
  }
  EXPECT_EQ(DigitLimit(0), 2);
  EXPECT_EQ(DigitLimit(1), 4);
  EXPECT_EQ(DigitLimit(2), 8);
}

struct TypedCase {
  const char* text;
  int start;
  int end;
  char typed;
  // Empty when the key is refused; otherwise the character that goes in, which may differ in case
  // from the one typed.
  std::optional<char> entered;
};

// An x is taken only right behind a leading 0, so "012" with the caret at 1 accepts it and would
// become "0x12". In "0x1F" a digit is refused while the selection starts inside the prefix, unless
// the whole text is selected and so replaced.
TEST(HexRules, TypedCharacters) {
  const TypedCase cases[] = {
      {"", 0, 0, 'a', 'A'},  // lower-case hex digits are entered in upper case
      {"", 0, 0, 'f', 'F'},     {"", 0, 0, 'F', 'F'},
      {"", 0, 0, '7', '7'},     {"", 0, 0, 'g', {}},  // not a hex digit
      {"", 0, 0, ' ', {}},      {"", 0, 0, '-', {}},
      {"", 0, 0, 'x', {}},      {"0", 1, 1, 'x', 'x'},  // x after a lone 0 makes the prefix
      {"0", 1, 1, 'X', 'x'},    {"1", 1, 1, 'x', {}},
      {"0", 0, 0, 'x', {}},     {"0x1F", 1, 1, '5', {}},  // inside the prefix
      {"0x1F", 0, 0, '5', {}},  {"0x1F", 0, 1, '5', {}},
      {"0x1F", 2, 2, '5', '5'}, {"0x1F", 0, 4, '5', '5'},  // the whole text selected: replaced
      {"0X1F", 1, 1, 'a', {}},  {"012", 1, 1, 'x', 'x'},
  };
  for (const TypedCase& c : cases) {
    EXPECT_EQ(FilterTypedCharacter({c.text, c.start, c.end}, c.typed), c.entered)
        << '"' << c.text << "\" [" << c.start << ',' << c.end << ") typed " << c.typed;
  }
}

// The three flags say whether each key may act on the field; false means the key is swallowed.
struct ControlKeyCase {
  const char* text;
  int start;
  int end;
  bool cut;
  bool del;
  bool backspace;
};

// What counts is whether the prefix's 0 alone would go. With the caret at 0, Delete would take it
// but Backspace has nothing to remove. With the caret at 1 it is the other way round: Backspace
// would take the 0, while Delete takes the x and is allowed.
TEST(HexRules, ControlKeysKeepThePrefix) {
  const ControlKeyCase cases[] = {
      {"0x1F", 0, 1, false, false, false},  // the prefix's 0 selected
      {"0x1F", 0, 0, true, false, true},    // caret before the 0
      {"0x1F", 1, 1, true, true, false},    // caret right after the 0
      {"0x1F", 0, 2, true, true, true},     // the whole prefix selected
      {"0x1F", 2, 2, true, true, true},    {"0x1F", 0, 4, true, true, true},
      {"01F", 0, 1, true, true, true},  // not prefixed
      {"", 0, 0, true, true, true},        {"x", 0, 1, true, true, true},
  };
  for (const ControlKeyCase& c : cases) {
    const FieldState field{c.text, c.start, c.end};
    const std::string where =
        std::string(c.text) + " [" + std::to_string(c.start) + "," + std::to_string(c.end) + ")";
    EXPECT_EQ(AllowsCut(field), c.cut) << where;
    EXPECT_EQ(AllowsDelete(field), c.del) << where;
    EXPECT_EQ(AllowsBackspace(field), c.backspace) << where;
  }
}

struct PasteCase {
  const char* text;
  int start;
  int end;
  const char* pasted;
  bool allowed;
};

// A row is easiest to judge by the text it would leave. "x12" behind a lone 0 gives "0x12" and
// passes, and "0x" before "AB12" gives "0xAB12". "0x12" over the last three characters of "0x1F"
// would give "00x12" and is refused.
TEST(HexRules, PasteCheck) {
  const PasteCase cases[] = {
      {"", 0, 0, "0x12", true},       // a prefixed number into an empty field
      {"AB12", 3, 3, "0x12", false},  // a prefix cannot go behind digits
      {"", 0, 0, "12G", false},      {"", 0, 0, "12ab", true},     {"", 0, 0, "", true},
      {"", 0, 0, "1 2", false},      {"", 0, 0, "0X1f", true},     {"0x1F", 0, 0, "3", false},
      {"0x1F", 1, 1, "3", false},    {"0x1F", 2, 2, "3", true},    {"0x1F", 4, 4, "0x12", false},
      {"0x1F", 0, 2, "0x12", true},  {"0x1F", 0, 4, "0x12", true}, {"0x1F", 1, 4, "0x12", false},
      {"0", 1, 1, "x12", true},  // completes the prefix after a lone 0
      {"0", 1, 1, "X", true},        {"5", 1, 1, "x12", false},    {"0", 0, 0, "x12", false},
      {"", 0, 0, "x", false},        {"0", 1, 1, "xx", false},     {"AB12", 0, 0, "0x", true},
  };
  for (const PasteCase& c : cases) {
    EXPECT_EQ(PasteCheck({c.text, c.start, c.end}, c.pasted), c.allowed)
        << "paste \"" << c.pasted << "\" into \"" << c.text << "\" [" << c.start << ',' << c.end
        << ')';
  }
}

TEST(HexRules, ClipboardRewrite) {
  EXPECT_EQ(RewriteClipboardText("0Xab12"), "0xAB12");
  // Every letter but x is raised, not just the hex digits, and each x is lowered wherever it
  // stands.
  EXPECT_EQ(RewriteClipboardText("xylophone X"), "xYLOPHONE x");
  EXPECT_EQ(RewriteClipboardText(""), "");
  EXPECT_EQ(RewriteClipboardText("1F-\xC3\xA9"), "1F-\xC3\xA9");  // non-ASCII bytes kept
}

struct ConvertCase {
  const char* text;
  // Chooses the direction: true reads the text as hexadecimal and gives decimal, false reads
  // decimal and gives hexadecimal with a prefix.
  bool updated;
  const char* converted;
};

// Reading stops at the first character that is no digit of the base: "12G" read as decimal is 12,
// so "0xC", and "G" has no digits and counts as 0. Values past 32 bits are held at the largest
// one, so decimal 4294967296, one too many, gives "0xFFFFFFFF".
TEST(HexRules, Convert) {
  const ConvertCase cases[] = {
      {"0x1F", true, "31"},
      {"31", false, "0x1F"},
      {"1F", true, "31"},
      {"0X10", true, "16"},
      {"FFFFFFFF", true, "4294967295"},
      {"123456789", true, "4294967295"},  // beyond 32 bits: the largest value
      {"4294967296", false, "0xFFFFFFFF"},
      {"12G", false, "0xC"},
      {"G", false, "0x0"},
      {"", true, "0"},
      {"0xG", true, "0"},
      {"D8000004", true, "3623878660"},
      {"31", true, "49"},  // an updated field reads its text as hexadecimal
  };
  for (const ConvertCase& c : cases) {
    EXPECT_EQ(Convert(c.text, c.updated), c.converted)
        << c.text << (c.updated ? " updated" : " fresh");
  }
  EXPECT_EQ(ParseHex("0x1234"), 0x1234u);
  EXPECT_EQ(ParseHex("beef"), 0xBEEFu);
  EXPECT_EQ(ParseHex(""), 0u);
}

TEST(HexRules, ContextMenuGreying) {
  // One input is changed step by step, so whatever a step does not set carries over from the steps
  // before.
  MenuInput input;
  // A caret without a selection leaves nothing to cut, copy or delete.
  input.field = {"0x1F", 0, 0};
  input.can_undo = false;
  input.clipboard_text = std::nullopt;
  MenuEnabled menu = ContextMenuState(input);
  EXPECT_FALSE(menu.undo);
  EXPECT_FALSE(menu.cut);
  EXPECT_FALSE(menu.copy);
  EXPECT_FALSE(menu.paste);  // no text on the clipboard
  EXPECT_FALSE(menu.del);
  EXPECT_TRUE(menu.select_all);
  EXPECT_TRUE(menu.convert);

  input.can_undo = true;
  input.field = {"0x1F", 2, 4};
  input.clipboard_text = "AB";
  menu = ContextMenuState(input);
  EXPECT_TRUE(menu.undo);
  EXPECT_TRUE(menu.cut);
  EXPECT_TRUE(menu.copy);
  EXPECT_TRUE(menu.paste);
  EXPECT_TRUE(menu.del);

  // The clipboard still holds "AB", and pasting it here would give "ABx1F".
  input.field = {"0x1F", 0, 1};  // the prefix's first character alone
  menu = ContextMenuState(input);
  EXPECT_FALSE(menu.cut);
  EXPECT_FALSE(menu.del);
  EXPECT_TRUE(menu.copy);
  EXPECT_FALSE(menu.paste);  // fails the paste check

  // Field and clipboard text are unchanged, so this flag alone turns Paste back on.
  input.clipboard_opened = false;  // the check is skipped
  EXPECT_TRUE(ContextMenuState(input).paste);
  input.clipboard_opened = true;

  // Undo is still available and "AB" could replace the whole text, so it is read_only that greys
  // Undo, Cut, Delete and Paste here.
  input.field = {"0x1F", 0, 4};
  input.read_only = true;
  menu = ContextMenuState(input);
  EXPECT_FALSE(menu.undo);
  EXPECT_FALSE(menu.cut);
  EXPECT_FALSE(menu.del);
  EXPECT_FALSE(menu.paste);
  EXPECT_TRUE(menu.copy);
  EXPECT_FALSE(menu.select_all);  // already wholly selected
  input.read_only = false;

  input.field = {"", 0, 0};
  menu = ContextMenuState(input);
  EXPECT_FALSE(menu.select_all);
  EXPECT_FALSE(menu.convert);
  // Convert needs at least one digit behind the prefix: "0x" is not enough, while "0x0" is,
  // although its value is zero.
  input.field = {"0x", 2, 2};
  EXPECT_FALSE(ContextMenuState(input).convert);
  input.field = {"0x0", 3, 3};
  EXPECT_TRUE(ContextMenuState(input).convert);
}

TEST(HexRules, ColourSchemes) {
  // The colours are packed as 0xRRGGBB: 0xC0610A is 192, 97, 10, the text colour the widget test
  // expects of a fresh field. The true scheme likewise matches its updated colours, so a change
  // here must be made there too.
  EXPECT_EQ(SchemeFor(false).text_rgb, 0xC0610Au);
  EXPECT_EQ(SchemeFor(false).background_rgb, 0xFBF4AAu);
  EXPECT_EQ(SchemeFor(true).text_rgb, 0x4A7384u);
  EXPECT_EQ(SchemeFor(true).background_rgb, 0xDBF7DCu);
}

}  // namespace
}  // namespace skin::hex_rules
