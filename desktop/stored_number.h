#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace desktop {

// The 32-bit value that a settings file holds as `text` (white space around it already cut):
// a whole number in decimal (leading zeros stay decimal), or after "0x" in hexadecimal, or
// after "0b" in binary, with an optional "+". A number with "-" down to -2147483648 is the
// 32-bit two's complement that the same value reads as on the original platform. Anything
// else, and any number outside 32 bits, is nullopt.
std::optional<uint32_t> StoredNumber(std::string_view text);

}  // namespace desktop
