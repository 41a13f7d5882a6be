/*
 * Extracts version texts and header fields from firmware images, then decides from the texts
 * whether an update is offered or a downgrade warned of. The image readers compare the length with
 * a fixed offset before touching it, and answer with an empty text or nullopt when the image is
 * too short. The decisions rest on VersionLess, a plain text order, so blank and erased device
 * versions are tested for separately.
 */
#include "firmware/versions.h"

#include <algorithm>
#include <cstdio>

#include "firmware/flash_area.h"

namespace firmware {
namespace {

// The caller must make sure that `at` + 3 lies inside `bytes`, since indexing a span is not
// checked. Bytes 00 01 02 03 give 0x00010203.
uint32_t Be32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

}  // namespace

std::string UsbVersionText(std::span<const uint8_t> field) {
  field = field.first(std::min<size_t>(field.size(), kImageVersionLength));
  const auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

std::string UsbImageVersion(std::span<const uint8_t> image) {
  if (image.size() < size_t{kImageVersionOffset} + kImageVersionLength) return {};
  return UsbVersionText(image.subspan(kImageVersionOffset, kImageVersionLength));
}

std::string McuImageVersion(std::span<const uint8_t> image) {
  if (image.size() < size_t{kMcuImageVersionOffset} + 2) return {};
  // The byte at the higher address comes first: 0x34 at 0x800 and 0x12 at 0x801 give "12.34".
  return McuVersionText(image[kMcuImageVersionOffset + 1], image[kMcuImageVersionOffset]);
}

std::string McuVersionText(uint8_t version_1, uint8_t version_2) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x.%02x", version_1, version_2);
  return text;
}

bool VersionLess(std::string_view a, std::string_view b) {
  // std::char_traits<char> compares as unsigned char, which for 8-bit text is the order of
  // the characters' code points.
  return a.compare(b) < 0;
}

bool VersionAtLeast(std::string_view a, std::string_view b) {
  return !VersionLess(a, b);
}

bool IsUsbDeviceVersion(std::string_view device_version) {
  if (device_version.empty()) return false;
  return std::none_of(device_version.begin(), device_version.end(), [](char c) {
    // Where char is signed, an uncast 0xE9 would be negative and count as a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || byte == 0xFF;
  });
}

bool IsMcuDeviceVersion(std::string_view mcu_version) {
  return !mcu_version.empty() && mcu_version != kMcuVersionBlank;
}

bool UsbUpdateOffered(std::string_view file_version, std::string_view device_version) {
  return !file_version.empty() &&
         (!IsUsbDeviceVersion(device_version) || VersionAtLeast(file_version, device_version));
}

bool McuUpdateOffered(std::string_view file_version, std::string_view mcu_version) {
  // The blank test is needed because "ff.ff" sorts after digits: "01.20" is not at least "ff.ff".
  // An empty `mcu_version` needs no test, as no text is less than it.
  return !file_version.empty() &&
         (VersionAtLeast(file_version, mcu_version) || mcu_version == kMcuVersionBlank);
}

bool UpdateOffered(std::string_view usb_file_version, std::string_view usb_device_version,
                   std::string_view mcu_file_version, std::string_view mcu_version) {
  return UsbUpdateOffered(usb_file_version, usb_device_version) ||
         McuUpdateOffered(mcu_file_version, mcu_version);
}

bool UsbDowngradeWarned(std::string_view file_version, std::string_view device_version) {
  return !file_version.empty() && IsUsbDeviceVersion(device_version) &&
         VersionLess(file_version, device_version);
}

bool McuDowngradeWarned(std::string_view file_version, std::string_view mcu_version) {
  return !file_version.empty() && IsMcuDeviceVersion(mcu_version) &&
         VersionLess(file_version, mcu_version);
}

std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> image) {
  // Boot_Size is the later field, so a length that covers its four bytes covers Header_len too.
  if (image.size() < size_t{kImageBootSizeOffset} + 4) return std::nullopt;
  return ImageHeader{Be32(image, kImageHeaderLenOffset), Be32(image, kImageBootSizeOffset)};
}

}  // namespace firmware
