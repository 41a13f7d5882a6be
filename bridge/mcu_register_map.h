#pragma once

#include <cstdint>

namespace bridge {

// The MCU's registers as seen through the bridge's IIC bus (device address 0x1A).
constexpr uint8_t MCU_REG_WORKING = 0x02;       // non-zero while the video is in use
constexpr uint8_t MCU_REG_VERSION_1 = 0xA0;     // first part of the MCU firmware version
constexpr uint8_t MCU_REG_VERSION_2 = 0xA1;     // second part
constexpr uint8_t MCU_REG_MODE = 0xE0;          // 1 application, 0 boot loader
constexpr uint8_t MCU_REG_BUSY = 0xE1;          // 0 when the boot loader is ready
constexpr uint8_t MCU_REG_BOOT_COMMAND = 0xE2;  // boot loader command frame
constexpr uint8_t MCU_REG_BOOT_REQUEST = 0xEE;  // 0x01 asks for the boot loader
constexpr uint8_t MCU_REG_BOOT_VERSION = 0xFD;  // boot loader version; 0x00 and 0xFF: none

}  // namespace bridge
