#pragma once

#include "platform/usb_tree_backend.h"

namespace platform {

// The USB devices the kernel knows, through libudev: subsystem "usb", devtype "usb_device",
// with their sysfs attributes busnum, devpath, maxchild, bDeviceClass, idVendor, idProduct
// and speed.
class UdevUsbBackend final : public UsbTreeBackend {
 public:
  std::optional<std::vector<UsbDeviceInfo>> ListUsbDevices() override;
};

// Attribute text parsers: decimal or hexadecimal digits only, with one trailing line feed
// allowed (as sysfs writes them); false when the text is null, empty, has other characters or
// does not fit `limit`.
bool ParseSysfsDecimal(const char* text, uint32_t limit, uint32_t& value);
bool ParseSysfsHex(const char* text, uint32_t limit, uint32_t& value);

}  // namespace platform
