#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace devsim {

// A unit mapped into a simulated chip's byte-wide register file (the AC97 controller of some
// variants): the chip tells it of every register range the host wrote and of every range the
// host is about to read, and hands it the register file to work on. Called with the chip's own
// lock held, so an implementation never calls back into the chip.
class RegisterPeripheral {
 public:
  virtual ~RegisterPeripheral() = default;
  // The host has written `count` bytes from `address` on into `registers`.
  virtual void AfterWrite(uint16_t address, size_t count, std::span<uint8_t> registers) = 0;
  // The host is about to read `count` bytes from `address` on out of `registers`.
  virtual void BeforeRead(uint16_t address, size_t count, std::span<uint8_t> registers) = 0;
};

// True when the range [address, address + count) holds `reg`.
inline bool RangeHolds(uint16_t address, size_t count, uint16_t reg) {
  return reg >= address && static_cast<size_t>(reg - address) < count;
}

}  // namespace devsim
