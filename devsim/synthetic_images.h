#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace devsim {

// Where the parts of a bridge flash image lie.
constexpr uint32_t kImageFlagBlock = 0x70000;         // firmware flag block (4 KiB)
constexpr uint32_t kImageFirmwareArea = 0x180000;     // firmware area, header first
constexpr uint32_t kImageHeaderLenOffset = 0x18000C;  // header length, 32-bit big-endian
constexpr uint32_t kImageBootSizeOffset = 0x180010;   // boot size, 32-bit big-endian
constexpr uint32_t kImageVersionOffset = 0x4F0000;    // version text, 16 bytes
constexpr uint32_t kImageCustomizedArea = 0x500000;   // customized-data area
constexpr uint32_t kImageUsbStringOffset = 0x520180;  // USB string descriptor (26 bytes)
constexpr uint32_t kMcuImageVersionOffset = 0x800;    // MCU image: minor, then major byte

// A bridge flash image (the `.hex` file, byte N for flash address N).
struct SyntheticFlashOptions {
  uint32_t size = 0x800000;
  std::string version = "1.0.2.5";          // at most 16 bytes, zero-padded
  std::string usb_string = "HDMI-CAPTURE";  // 12 characters of the USB string descriptor
  uint32_t header_len = 0x00012000;
  uint32_t boot_size = 0x00000800;
  uint32_t seed = 1;  // content of the code regions
  // Also fills the rest of the flag block and the private and customized data areas (around the
  // version and the USB string), so that a write that lands shifted or not at all shows there.
  bool data_filled = false;
};

// Builds the image: code bytes (a pseudo-random sequence from `seed`) below the flag block and
// in the firmware area for header_len + boot_size bytes, the header fields, the flag block
// (first byte 1), the version text, the USB string descriptor (26, 3, then 12 UTF-16LE
// characters) and 0xFF, as erased flash, everywhere else (unless `data_filled`). The same
// options give the same bytes.
// Parts that lie past `size` are left out.
std::vector<uint8_t> MakeSyntheticFlashImage(const SyntheticFlashOptions& options);

// An MCU application image (the `.bin` file).
struct SyntheticMcuOptions {
  uint32_t size = 0x3000;
  uint8_t major = 0x01;  // byte 0x801
  uint8_t minor = 0x05;  // byte 0x800
  uint32_t seed = 2;
};

// Builds the image: pseudo-random bytes from `seed` with the version bytes at 0x800 (minor)
// and 0x801 (major), when the image reaches them.
std::vector<uint8_t> MakeSyntheticMcuImage(const SyntheticMcuOptions& options);

// Writes `bytes` to a new file at `path` (replacing an existing one); false on any error.
bool WriteImageFile(const std::string& path, std::span<const uint8_t> bytes);

}  // namespace devsim
