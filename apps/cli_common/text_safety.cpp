/*
 * Rewrites text of unknown encoding as valid UTF-8. One loop decodes it sequence by sequence, and
 * the public functions differ only in what they emit for a well-formed one.
 */
#include "apps/cli_common/text_safety.h"

#include <cstdint>

#include "updater_settings/text_decoding.h"

namespace cli {
namespace {

// C0 controls, DEL and the C1 controls.
bool IsControl(uint32_t code_point) {
  // Tests the decoded code point, not bytes: U+0085 arrives as C2 85, and both bytes together
  // become one '?'.
  return code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point <= 0x9F);
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

template <typename Emit>
std::string Rewrite(std::string_view text, Emit emit) {
  std::string out;
  // Only a first guess: a bad byte grows to the three bytes of U+FFFD.
  out.reserve(text.size());
  while (!text.empty()) {
    uint32_t code_point = 0;
    const size_t length = updater_settings::Utf8SequenceAt(text, code_point);
    // Dropping a single byte guarantees progress and lets decoding resume at the very next one, so
    // valid text after a bad byte survives.
    if (length == 0) {
      out += kReplacement;
      text.remove_prefix(1);
      continue;
    }
    emit(out, text.substr(0, length), code_point);
    text.remove_prefix(length);
  }
  return out;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  return Rewrite(text,
                 [](std::string& out, std::string_view sequence, uint32_t) { out += sequence; });
}

std::string TerminalSafe(std::string_view text) {
  return Rewrite(text, [](std::string& out, std::string_view sequence, uint32_t code_point) {
    if (IsControl(code_point) && code_point != '\n' && code_point != '\t') {
      out += '?';
    } else {
      out += sequence;
    }
  });
}

std::string FieldSafe(std::string_view text) {
  return Rewrite(text, [](std::string& out, std::string_view sequence, uint32_t code_point) {
    if (IsControl(code_point)) {
      out += '?';
    } else {
      out += sequence;
    }
  });
}

}  // namespace cli
