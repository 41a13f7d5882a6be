/*
 * Gives words back untranslated by default and expands numbered templates in one left-to-right
 * copy.
 */
#include "words/language.h"

#include <vector>

namespace words {

std::string Language::Translate(const char* /*context*/, const char* english) const {
  return english;
}

const Language& English() {
  static const Language english;
  return english;
}

std::string Fill(std::string_view text, std::initializer_list<std::string_view> arguments) {
  const std::vector<std::string_view> filled(arguments);
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Digits count from one: with two arguments, %2 takes filled[1], while %3 fails the size test
    // and stays.
    const bool marker = text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' &&
                        text[i + 1] <= '9' &&
                        static_cast<size_t>(text[i + 1] - '1') < filled.size();
    if (!marker) {
      result += text[i];
      continue;
    }
    result += filled[static_cast<size_t>(text[i + 1] - '1')];
    // Skips the digit, which would otherwise be copied after the argument.
    ++i;
  }
  return result;
}

}  // namespace words
