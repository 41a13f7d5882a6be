#pragma once

#include <cstdint>

namespace vendorlib {

// A register access: `length` (1 to 4) bytes at `address`. A read fills `value`, a write sends
// it; the first `length` bytes of the little-endian value are meaningful.
struct RegRequest {
  uint16_t address = 0;
  uint8_t length = 0;
  uint32_t value = 0;
};

// An I2C transfer on the chip's bus. Only the low byte of `slave` is used (8-bit address form,
// e.g. 0xA0).
struct I2CRequest {
  // Sub-address present (set when the sub-address length is not 0).
  static constexpr uint16_t kFlagSubaddress = 0x0001;
  // Request clock setting 2 (register 6 bits 0-1 = 2).
  static constexpr uint16_t kFlagClockSelect2 = 0x0004;
  // End-condition option of the transfer, carried to the device.
  static constexpr uint16_t kFlagEndCondition = 0x0010;
  // Request clock setting 1 (register 6 bits 0-1 = 1) unless bit 2 is also set.
  static constexpr uint16_t kFlagClockSelect1 = 0x0020;

  uint16_t flags = 0;
  uint16_t slave = 0;
  uint8_t subaddress[64] = {};
  uint8_t subaddress_length = 0;
  uint8_t data[64] = {};
  uint8_t data_length = 0;
};

// A vendor custom command; what command and data mean depends on the extension unit.
struct CustomCommand {
  uint8_t command = 0;
  uint8_t data[32] = {};
};

// Protocol of a Video Class row's extension unit.
enum class XuKind : uint32_t {
  kNative = 0,
  k2595 = 1,
  kBlock = 2,
};

}  // namespace vendorlib
