#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Marks words of a table for the translation tools: `english` is kept as it is, and a window
// shows it through Language::Translate with the same `context`.
#define CAPTOOLS_WORDS(context, english) english

namespace words {

// The language a window's words are shown in. The words are written in English where they are
// used, each with its context (the window part or table it belongs to); a language returns its
// own text for them, or the English when it has none. The terminal tools speak English.
class Language {
 public:
  virtual ~Language() = default;
  // The text of `english` (a template whose %1 to %9 are filled by Fill) in this language.
  virtual std::string Translate(const char* context, const char* english) const;
};

// English: every text as it is written.
const Language& English();

// `text` with %1 to %9 replaced by the arguments in one pass, so an argument's own "%1" stays
// as it is. A number without an argument, and any other "%", are kept.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> arguments);

}  // namespace words
