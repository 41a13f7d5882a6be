#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace firmware {

// Version texts are the 8-bit text of the image or device (the UI converts them for display).
// An empty text means no version.

// The USB firmware version held in a version field: its first 16 bytes (or fewer, when the
// field is shorter) up to the first zero byte.
std::string UsbVersionText(std::span<const uint8_t> field);

// The USB firmware version of a bridge flash image: the 16 bytes at 0x4F0000 up to the first
// zero byte. Empty when the image ends before those 16 bytes.
std::string UsbImageVersion(std::span<const uint8_t> image);

// The MCU firmware version of an MCU image: "%02x.%02x" of the bytes at 0x801 and 0x800.
// Empty when the image ends before 0x802 bytes.
std::string McuImageVersion(std::span<const uint8_t> image);

// The MCU version text from the two version registers: "%02x.%02x" of VERSION_1, VERSION_2.
std::string McuVersionText(uint8_t version_1, uint8_t version_2);

// What a device reports when its MCU holds no application.
inline constexpr std::string_view kMcuVersionBlank = "ff.ff";

// Ordinal comparison of the texts, character by character from the first; a text that is a
// prefix of a longer one is less. No numeric parsing: "10.00" is less than "9.00".
bool VersionLess(std::string_view a, std::string_view b);
// True when `a` is not less than `b`.
bool VersionAtLeast(std::string_view a, std::string_view b);

// Whether the USB firmware version the device reported is a version at all. A blank field
// (nothing before the first zero byte), an erased or half-written one (0xFF bytes) and one with
// control characters are not: the device then holds no firmware worth keeping, and every image
// with a version counts as newer than it. This is what lets an update that failed half-way be
// run again.
bool IsUsbDeviceVersion(std::string_view device_version);
// Whether the MCU version the device reported is one: not empty and not "ff.ff" (no
// application).
bool IsMcuDeviceVersion(std::string_view mcu_version);

// The USB update is worth offering: the file has a version, at least the device's, or the
// device's is no version.
bool UsbUpdateOffered(std::string_view file_version, std::string_view device_version);
// The MCU update is worth offering: the file has a version, and it is at least `mcu_version`
// or the MCU holds no application ("ff.ff").
bool McuUpdateOffered(std::string_view file_version, std::string_view mcu_version);
// An update is offered when either is.
bool UpdateOffered(std::string_view usb_file_version, std::string_view usb_device_version,
                   std::string_view mcu_file_version, std::string_view mcu_version);
// The user is warned before writing this firmware: the file has a version older than the
// device's, and the device's is a version (a blank or erased one is older than every image).
bool UsbDowngradeWarned(std::string_view file_version, std::string_view device_version);
bool McuDowngradeWarned(std::string_view file_version, std::string_view mcu_version);

// The header fields of a bridge flash image that size the firmware-area update.
struct ImageHeader {
  uint32_t header_len = 0;  // Header_len, big-endian at 0x18000C
  uint32_t boot_size = 0;   // Boot_Size, big-endian at 0x180010
};

// Reads the header fields; nullopt when the image ends before them.
std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> image);

}  // namespace firmware
