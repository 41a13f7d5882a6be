#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/guid.h"

namespace platform {

// One UVC extension unit of a VideoControl interface.
struct UvcExtensionUnit {
  uint8_t unit_id = 0;  // bUnitID
  Guid guid;            // guidExtensionCode, in the GUID's in-memory layout
};

// The extension units (VC_EXTENSION_UNIT descriptors) of VideoControl interface
// `interface_number` (alternate setting 0) of the first configuration, in descriptor order.
// `descriptors` is the raw content of a USB device's sysfs `descriptors` attribute: the device
// descriptor, then the configuration descriptors. A malformed blob (a descriptor shorter than 2
// bytes or running past the end, an extension unit shorter than its fields) gives no units.
std::vector<UvcExtensionUnit> ParseUvcExtensionUnits(std::span<const uint8_t> descriptors,
                                                     uint8_t interface_number);

// The stable device path of one USB video interface, in the form the device library expects
// of USB devices: "\\?\usb#vid_1e4e&pid_7101&mi_00#1-2.1" (IDs and interface number in lower
// case hex, then the USB device's bus-port name).
std::string UsbVideoDevicePath(uint16_t vendor_id, uint16_t product_id, uint8_t interface_number,
                               std::string_view usb_port_name);

}  // namespace platform
