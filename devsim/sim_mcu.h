#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "devsim/iic_bus.h"

namespace devsim {

// MCU register numbers as the host uses them.
constexpr uint8_t kMcuRegWorking = 0x02;
constexpr uint8_t kMcuRegVersion1 = 0xA0;
constexpr uint8_t kMcuRegVersion2 = 0xA1;
constexpr uint8_t kMcuRegMode = 0xE0;
constexpr uint8_t kMcuRegBusy = 0xE1;
constexpr uint8_t kMcuRegBootCommand = 0xE2;
constexpr uint8_t kMcuRegBootRequest = 0xEE;
constexpr uint8_t kMcuRegBootVersion = 0xFD;

// The MCU behind the bridge at IIC address 0x1A: a file of 256 byte registers. A write sets
// consecutive registers from the first byte's register; a read returns consecutive registers.
// The application runs (mode register 1), idle, in standby, version 1.02, boot loader 0x10.
class SimMcu : public IicDevice {
 public:
  SimMcu();
  bool Write(const uint8_t* data, size_t n) override;
  bool Read(const uint8_t* address, size_t n, uint8_t* out, size_t c) override;

  uint8_t Register(uint8_t reg) const;
  void SetRegister(uint8_t reg, uint8_t value);

 protected:
  mutable std::mutex mutex_;
  std::array<uint8_t, 256> registers_{};
};

}  // namespace devsim
