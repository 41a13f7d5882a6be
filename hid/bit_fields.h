#pragma once

#include <cstddef>
#include <cstdint>

namespace hid {

// Reads `width` (at most 32) bits starting at bit `bit_pos` of `data`, least significant bit
// first. False when the field does not lie wholly inside the `size` bytes.
bool ReadBits(const uint8_t* data, size_t size, uint64_t bit_pos, unsigned width, uint32_t& value);

// Writes the low `width` (at most 32) bits of `value` at bit `bit_pos`; same bounds rule.
bool WriteBits(uint8_t* data, size_t size, uint64_t bit_pos, unsigned width, uint32_t value);

}  // namespace hid
