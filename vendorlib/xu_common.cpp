/*
 * Converts between little-endian byte runs and 32-bit values, and turns one get or set of a unit
 * control into a QueryXu call on the capture filter, whose status goes back to the caller
 * unchanged.
 */
#include "vendorlib/xu_common.h"

namespace vendorlib::xu {

uint32_t ValueFromBytes(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i)
    value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return value;
}

void ValueToBytes(uint32_t value, uint8_t length, uint8_t* out) {
  // `length` must be at most 4, since a larger one would shift a 32-bit value by 32.
  for (uint8_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

platform::Status Get(platform::CaptureFilter& filter, const platform::Guid& unit, uint32_t node,
                     uint8_t selector, std::span<uint8_t> data) {
  return filter.QueryXu({node, unit, selector}, platform::XuRequest::kGetCur, data);
}

platform::Status Set(platform::CaptureFilter& filter, const platform::Guid& unit, uint32_t node,
                     uint8_t selector, std::span<uint8_t> data) {
  return filter.QueryXu({node, unit, selector}, platform::XuRequest::kSetCur, data);
}

}  // namespace vendorlib::xu
