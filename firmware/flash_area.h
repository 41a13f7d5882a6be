#pragma once

#include <array>
#include <cstdint>

namespace firmware {

// One area of the bridge's flash.
struct FlashArea {
  uint32_t start;
  uint32_t length;
  const char* name;
};

constexpr size_t kFirmwareArea = 0;
constexpr size_t kPrivateArea = 1;
constexpr size_t kCustomizedArea = 2;

// The flash area map; the index is the area number. The areas end at 0x800000, the end of an
// 8 MiB flash.
inline constexpr std::array<FlashArea, 3> kFlashAreas = {{
    {0x180000, 0x370000, "- Firmware Area\n"},
    {0x4F0000, 0x10000, "- Private Area\n"},
    {0x500000, 0x300000, "- Customized Area\n"},
}};

// Places in a USB firmware image (flash address = file offset).
constexpr uint32_t kImageHeaderLenOffset = 0x18000C;  // Header_len, 32-bit big-endian
constexpr uint32_t kImageBootSizeOffset = 0x180010;   // Boot_Size, 32-bit big-endian
constexpr uint32_t kImageVersionOffset = 0x4F0000;    // version text
constexpr uint32_t kImageVersionLength = 16;

// Places in an MCU firmware image.
constexpr uint32_t kMcuImageVersionOffset = 0x800;  // minor byte; the major byte follows
constexpr uint32_t kMcuImageMaxLength = 0x1C000;    // 114688 bytes

}  // namespace firmware
