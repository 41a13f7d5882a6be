/*
 * Copies fields between packed report bytes and integers bit by bit, so a field may start anywhere
 * and cross bytes.
 */
#include "hid/bit_fields.h"

namespace hid {
namespace {

bool Fits(size_t size, uint64_t bit_pos, unsigned width) {
  return width <= 32 && bit_pos + width <= uint64_t{size} * 8;
}

}  // namespace

bool ReadBits(const uint8_t* data, size_t size, uint64_t bit_pos, unsigned width, uint32_t& value) {
  if (!Fits(size, bit_pos, width)) return false;
  value = 0;
  for (unsigned i = 0; i < width; ++i) {
    const uint64_t bit = bit_pos + i;
    // With `bit_pos` 6 and `width` 4, bits 6 and 7 of byte 0 become value bits 0 and 1, and bits 0
    // and 1 of byte 1 become 2 and 3.
    if ((data[bit / 8] >> (bit % 8)) & 1u) value |= 1u << i;
  }
  return true;
}

bool WriteBits(uint8_t* data, size_t size, uint64_t bit_pos, unsigned width, uint32_t value) {
  if (!Fits(size, bit_pos, width)) return false;
  for (unsigned i = 0; i < width; ++i) {
    const uint64_t bit = bit_pos + i;
    const auto mask = static_cast<uint8_t>(1u << (bit % 8));
    if ((value >> i) & 1u) {
      data[bit / 8] = static_cast<uint8_t>(data[bit / 8] | mask);
    } else {
      data[bit / 8] = static_cast<uint8_t>(data[bit / 8] & ~mask);
    }
  }
  return true;
}

}  // namespace hid
