#pragma once

#include <optional>
#include <string>

#include "bridge/flash_access.h"
#include "firmware/mcu_registers.h"

namespace firmware {

// "Get FW Ver.": reads the private area (window mode 3 at 0x4F0000, 0x10000 bytes) into a
// zeroed 64 KiB buffer with a read-to-memory burst and returns the version text in its first
// 16 bytes. When the window cannot be opened writes
// "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case 3\n" and returns nullopt (the
// field keeps its text). Bytes a failed transfer did not bring stay zero, so the version may
// then be empty.
std::optional<std::string> ReadUsbFirmwareVersion(bridge::FlashContext& ctx);

// The same reading for a decision that rests on it: nullopt unless the window opened and the
// transfer brought every byte of the area.
std::optional<std::string> ReadUsbFirmwareVersionWhole(bridge::FlashContext& ctx);

// Result of reading the MCU version; nullopt members leave their value as it was.
struct McuVersionReading {
  std::optional<std::string> mcu_version;  // comparison text "%02x.%02x"
  std::optional<std::string> display;      // the "Current Version" field
};

// Reads MCU_REG_VERSION_1, MCU_REG_VERSION_2 and, if `with_boot_version`, MCU_REG_BOOT_VERSION.
// A failed version register read changes nothing. Once both are read, mcu_version is set; the
// display is the same text, or with the boot loader version "%02x." in front, and stays
// unchanged when the boot loader version cannot be read.
McuVersionReading ReadMcuFirmwareVersion(McuRegisters& registers, bool with_boot_version);

}  // namespace firmware
