#include "apps/cli_common/text_safety.h"

#include <cstdint>

namespace cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `text` and its code point;
// 0 when the first byte does not start one.
size_t SequenceAt(std::string_view text, uint32_t& code_point) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t length = 0;
  uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1Fu;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0Fu;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07u;
    min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code_point = code_point << 6 | (byte(i) & 0x3Fu);
  }
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
    return 0;
  return length;
}

template <typename Emit>
std::string Rewrite(std::string_view text, Emit emit) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    uint32_t code_point = 0;
    const size_t length = SequenceAt(text, code_point);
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
    const bool control =
        code_point < 0x20 || code_point == 0x7F || (code_point >= 0x80 && code_point <= 0x9F);
    if (control && code_point != '\n' && code_point != '\t') {
      out += '?';
    } else {
      out += sequence;
    }
  });
}

}  // namespace cli
