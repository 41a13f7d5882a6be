#pragma once

#include <cstdint>

#include "bridge/bridge_device.h"
#include "bridge/mcu_register_map.h"

namespace firmware {

// The MCU register map, shared with the port check.
using bridge::MCU_REG_BOOT_COMMAND;
using bridge::MCU_REG_BOOT_REQUEST;
using bridge::MCU_REG_BOOT_VERSION;
using bridge::MCU_REG_BUSY;
using bridge::MCU_REG_MODE;
using bridge::MCU_REG_VERSION_1;
using bridge::MCU_REG_VERSION_2;
using bridge::MCU_REG_WORKING;

// Reads MCU registers one at a time.
class McuRegisters {
 public:
  virtual ~McuRegisters() = default;
  // Reads register `reg` into `value`; false (value untouched) when the read failed.
  virtual bool Read(uint8_t reg, uint8_t& value) = 0;
};

// The MCU registers behind the open bridge: each read is one IicAccess read of one byte.
class BridgeMcuRegisters final : public McuRegisters {
 public:
  // `device` must outlive this object.
  explicit BridgeMcuRegisters(bridge::BridgeDevice& device) : device_(device) {}
  bool Read(uint8_t reg, uint8_t& value) override;

 private:
  bridge::BridgeDevice& device_;
};

}  // namespace firmware
