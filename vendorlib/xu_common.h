#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/device_error.h"
#include "platform/guid.h"
#include "platform/video_backend.h"

// What the three extension-unit protocols share: the 32-byte control blocks, byte helpers and
// one get or set of a unit's control.
namespace vendorlib::xu {

using Block32 = std::array<uint8_t, 32>;

inline uint8_t Low(uint32_t value) {
  return static_cast<uint8_t>(value);
}
inline uint8_t High(uint32_t value) {
  return static_cast<uint8_t>(value >> 8);
}

// The little-endian value of up to the first four bytes.
uint32_t ValueFromBytes(std::span<const uint8_t> bytes);
// The low `length` bytes of `value`, little-endian, to `out`.
void ValueToBytes(uint32_t value, uint8_t length, uint8_t* out);

// GET_CUR of control `selector` of the unit `unit` at topology node `node` into `data`.
platform::Status Get(platform::CaptureFilter& filter, const platform::Guid& unit, uint32_t node,
                     uint8_t selector, std::span<uint8_t> data);
// SET_CUR of `data` to the control.
platform::Status Set(platform::CaptureFilter& filter, const platform::Guid& unit, uint32_t node,
                     uint8_t selector, std::span<uint8_t> data);

}  // namespace vendorlib::xu
