/*
 * Walks a USB device's raw descriptors to collect the extension units of one VideoControl
 * interface, and builds the path text that names such an interface. Class-specific descriptors do
 * not say which interface they belong to, so the walk remembers whether the latest interface
 * descriptor was the wanted one.
 */
#include "platform/linux/uvc_descriptors.h"

#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr uint8_t kTypeConfiguration = 0x02;
constexpr uint8_t kTypeInterface = 0x04;
constexpr uint8_t kTypeCsInterface = 0x24;
constexpr uint8_t kClassVideo = 0x0E;
constexpr uint8_t kSubclassVideoControl = 0x01;
constexpr uint8_t kSubtypeExtensionUnit = 0x06;
constexpr size_t kInterfaceLength = 9;
// bLength .. bNrInPins of an extension unit, then baSourceID[p], bControlSize, bmControls[n],
// iExtension.
constexpr size_t kExtensionUnitFixedLength = 24;
constexpr size_t kGuidOffset = 4;
constexpr size_t kNrInPinsOffset = 21;

// Whether an extension unit descriptor holds all the fields it declares.
bool ExtensionUnitComplete(std::span<const uint8_t> unit) {
  if (unit.size() < kExtensionUnitFixedLength) return false;
  const size_t pins = unit[kNrInPinsOffset];
  // bControlSize comes after the source IDs: at byte 23 with one pin, at 24 with two. The pin
  // count comes from the device, so the position is checked before it is read.
  const size_t control_size_at = kNrInPinsOffset + 1 + pins;
  if (control_size_at >= unit.size()) return false;
  // One pin and a two-byte control bitmap need 24 + 1 + 2 = 27 bytes.
  return kExtensionUnitFixedLength + pins + unit[control_size_at] <= unit.size();
}

// Reads at fixed offsets without a check, so ExtensionUnitComplete must have passed first.
UvcExtensionUnit ReadExtensionUnit(std::span<const uint8_t> unit) {
  UvcExtensionUnit parsed;
  parsed.unit_id = unit[3];
  std::memcpy(parsed.guid.bytes.data(), unit.data() + kGuidOffset, parsed.guid.bytes.size());
  return parsed;
}

}  // namespace

std::vector<UvcExtensionUnit> ParseUvcExtensionUnits(std::span<const uint8_t> descriptors,
                                                     uint8_t interface_number) {
  std::vector<UvcExtensionUnit> units;
  bool in_wanted_interface = false;
  int configurations = 0;
  size_t at = 0;
  while (at < descriptors.size()) {
    const size_t length = descriptors[at];
    // A length of 0 would keep the walk in place for ever, and 1 leaves no type byte.
    if (length < 2 || length > descriptors.size() - at) return {};
    const std::span<const uint8_t> descriptor = descriptors.subspan(at, length);
    at += length;
    const uint8_t type = descriptor[1];
    // A later configuration may use the same interface numbers again, so the walk stops at its
    // header.
    if (type == kTypeConfiguration && ++configurations > 1) break;
    if (type == kTypeInterface) {
      if (length < kInterfaceLength) return {};
      in_wanted_interface = descriptor[2] == interface_number && descriptor[3] == 0 &&
                            descriptor[5] == kClassVideo && descriptor[6] == kSubclassVideoControl;
      continue;
    }
    if (!in_wanted_interface || type != kTypeCsInterface || length < 3 ||
        descriptor[2] != kSubtypeExtensionUnit) {
      continue;
    }
    if (!ExtensionUnitComplete(descriptor)) return {};
    units.push_back(ReadExtensionUnit(descriptor));
  }
  return units;
}

std::string UsbVideoDevicePath(uint16_t vendor_id, uint16_t product_id, uint8_t interface_number,
                               std::string_view usb_port_name) {
  char head[64];
  // The head has a fixed 32 characters, which fits the buffer with its terminator.
  std::snprintf(head, sizeof head, "\\\\?\\usb#vid_%04x&pid_%04x&mi_%02x#", vendor_id, product_id,
                interface_number);
  return std::string(head) + std::string(usb_port_name);
}

}  // namespace platform
