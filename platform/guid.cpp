/*
 * Converts GUIDs between their text form and the 16-byte in-memory layout. Parsing collects the
 * bytes in written order and then reorders them; formatting undoes that order, so a parsed GUID
 * prints back in upper case with braces.
 */
#include "platform/guid.h"

#include <cstdio>

namespace platform {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Guid> Guid::Parse(std::string_view text) {
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
      text[23] != '-') {
    return std::nullopt;
  }
  std::array<uint8_t, 16> raw{};  // the bytes in the order they are written
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '-') continue;
    const int high = HexDigit(text[i]);
    // Both digits of a byte must be adjacent: a hyphen as the second one gives -1 and is refused.
    const int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0 || out >= raw.size()) return std::nullopt;
    raw[out++] = static_cast<uint8_t>(high * 16 + low);
    ++i;
  }
  // Extra hyphens in place of digits pass the loop but leave fewer than 16 bytes.
  if (out != raw.size()) return std::nullopt;
  Guid guid;
  // The first three groups are reversed: 5A215226 is stored as 26 52 21 5A.
  static constexpr size_t kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < 16; ++i) guid.bytes[i] = raw[kOrder[i]];
  return guid;
}

std::string Guid::ToString() const {
  const auto& b = bytes;
  char text[40];
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  return text;
}

}  // namespace platform
