#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "bridge/bridge_device.h"

namespace bridge {

// Access kinds of the command routines, as the callers number them.
constexpr uint32_t kKindRegWrite = 0;
constexpr uint32_t kKindRegRead = 1;
constexpr uint32_t kKindIicWrite = 2;
constexpr uint32_t kKindIicRead = 3;
constexpr uint32_t kKindGpioDirection = 4;
constexpr uint32_t kKindGpioLevel = 5;
constexpr uint32_t kKindGpioRead = 6;

// The MCU's address on the bridge's IIC bus.
constexpr uint8_t kMcuIicAddress = 0x1A;

// Each routine returns the dispatcher result of the step it stopped at: nonzero when every
// exchange was carried out. A failed step writes its debug line and returns 0; outputs are
// written only after a carried-out input step.

// Kind 0 writes `value` to the register at `address`; kind 1 reads it into `value`.
uint32_t RegAccess(BridgeDevice& device, uint32_t kind, uint32_t address, uint32_t& value);

// Kind 2 writes the first `n` bytes of `buffer` to IIC device `iic_device` and puts the
// bridge's return code into buffer[0]. Kind 3 writes the `n` address bytes of `buffer`, reads
// `c` bytes and puts c + 1 bytes into `buffer` (return code first). Counts that do not fit the
// report, the 8-bit length byte or `buffer` are refused before anything is sent.
uint32_t IicAccess(BridgeDevice& device, uint32_t kind, uint8_t iic_device, uint32_t n,
                   std::span<uint8_t> buffer, uint32_t c);

// Kind 4 sets the pin's direction (0 input, 1 output) from `value`, kind 5 its level; any
// other kind reads the level into `value`.
uint32_t GpioAccess(BridgeDevice& device, uint32_t kind, uint8_t pin, uint8_t& value);

constexpr size_t kHdmiInfoLength = 24;

// Asks for the HDMI information block. Unlike the other routines, `info` is filled from the
// reply buffer even when the request was not carried out (after its debug line).
uint32_t RequestHdmiInfo(BridgeDevice& device, std::array<uint8_t, kHdmiInfoLength>& info);

// "%02x" per byte, separated by single spaces.
std::string FormatHdmiInfo(std::span<const uint8_t> info);

// Reads one MCU register over IIC (write the register number, read one byte). On success
// `value` is the data byte after the bridge's status byte; on failure it is left as it was.
// Unlike IicAccess, a reply the device refused is a failure here: the input buffer would still
// hold an earlier reply, and a stale "ready" or "boot loader" byte must never be taken as an
// answer.
bool ReadMcuRegister(BridgeDevice& device, uint8_t reg, uint8_t& value);

// Writes one MCU register (the register number followed by the data byte).
bool WriteMcuRegister(BridgeDevice& device, uint8_t reg, uint8_t value);

}  // namespace bridge
