#include "desktop/stored_number.h"

namespace desktop {
namespace {

// The value of one digit in `base`; nullopt when `digit` is not one.
std::optional<uint32_t> DigitValue(char digit, uint32_t base) {
  uint32_t value = base;
  if (digit >= '0' && digit <= '9') value = static_cast<uint32_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') value = static_cast<uint32_t>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') value = static_cast<uint32_t>(digit - 'A' + 10);
  if (value >= base) return std::nullopt;
  return value;
}

// The digits of `text` in `base`, up to 0xFFFFFFFF; nullopt for no digits, a stray character
// or a larger number.
std::optional<uint32_t> Magnitude(std::string_view text, uint32_t base) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char digit : text) {
    const std::optional<uint32_t> digit_value = DigitValue(digit, base);
    if (!digit_value) return std::nullopt;
    value = value * base + *digit_value;
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// The base that a "0x" or "0b" at the start of `text` names (the prefix cut off), else 10.
uint32_t TakeBase(std::string_view& text) {
  if (text.size() < 2 || text[0] != '0') return 10;
  const char mark = text[1];
  const uint32_t base = mark == 'x' || mark == 'X' ? 16 : mark == 'b' || mark == 'B' ? 2 : 10;
  if (base != 10) text.remove_prefix(2);
  return base;
}

}  // namespace

std::optional<uint32_t> StoredNumber(std::string_view text) {
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const uint32_t base = TakeBase(text);
  const std::optional<uint32_t> magnitude = Magnitude(text, base);
  if (!magnitude || !negative) return magnitude;
  constexpr uint32_t kLargestNegative = 0x80000000u;
  if (*magnitude > kLargestNegative) return std::nullopt;
  return static_cast<uint32_t>(0u - *magnitude);
}

}  // namespace desktop
