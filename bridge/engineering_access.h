#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "bridge/bridge_device.h"
#include "bridge/commands.h"
#include "platform/device_error.h"

// The register, IIC, GPIO and HDMI-information commands as the engineering tools (the terminal
// tool's commands and the window's panel) use them. The command routines of commands.h count a
// report the device refused as carried out; these count it, and a device that is gone, as a
// failure with its cause. A write whose target can be read back is read back, so that a report
// that was acknowledged but never took effect is a failure too; a reading that differs is taken
// once more, so that one garbled or lost answer does not fail a write the device kept.
namespace bridge {

// Which engineering access a result is about.
enum class EngineeringAccess {
  kRegisterWrite,
  kRegisterRead,
  kIicWrite,
  kIicRead,
  kGpioDirection,
  kGpioWrite,
  kGpioRead,
  kHdmiInfo,
};

// How one engineering access ended, as data: the programs pick the words.
struct AccessResult {
  EngineeringAccess access = EngineeringAccess::kRegisterRead;
  uint32_t target = 0;  // the register's address or the GPIO pin
  uint32_t wanted = 0;  // what a write sent
  // Why an exchange failed; empty when every exchange was taken and answered.
  std::optional<platform::ErrorCause> cause;
  // The exchange that failed belongs to the read-back of a write the device took.
  bool reading_back = false;
  // A write that was taken but reads back otherwise: what the device holds instead.
  std::optional<uint32_t> holds;

  bool ok() const { return !cause && !holds; }
};

// Writes `value` to the register at `address` and reads it back.
AccessResult WriteRegister(BridgeDevice& device, uint32_t address, uint32_t value);
// Reads the register at `address` into `value` (left alone on failure).
AccessResult ReadRegister(BridgeDevice& device, uint32_t address, uint32_t& value);

// Writes `bytes` (at least one) to IIC device `iic_device`; `return_code` is the bridge's
// return code (0: the bus completed the transfer). The bytes written cannot be read back in
// general (the first is often a register number), so the bridge's answer decides.
AccessResult WriteIic(BridgeDevice& device, uint8_t iic_device, std::span<const uint8_t> bytes,
                      uint8_t& return_code);
// Writes the address bytes `address` to IIC device `iic_device`, then reads `reply.size() - 1`
// bytes: `reply` gets the return code, then the data (left alone on failure).
AccessResult ReadIic(BridgeDevice& device, uint8_t iic_device, std::span<const uint8_t> address,
                     std::span<uint8_t> reply);

// Sets the pin's direction (0 input, 1 output). The bridge cannot report a pin's direction, so
// the exchange's own result decides.
AccessResult SetGpioDirection(BridgeDevice& device, uint8_t pin, uint8_t direction);
// Sets the pin's level and reads it back.
AccessResult WriteGpio(BridgeDevice& device, uint8_t pin, uint8_t level);
// Reads the pin's level into `level` (left alone on failure).
AccessResult ReadGpio(BridgeDevice& device, uint8_t pin, uint8_t& level);

// Reads the HDMI information block; `info` is zeroed when the request failed.
AccessResult ReadHdmiInfo(BridgeDevice& device, std::array<uint8_t, kHdmiInfoLength>& info);

}  // namespace bridge
