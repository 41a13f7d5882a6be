/*
 * Scans udev for USB devices and turns the sysfs text attributes of each into numbers and strings.
 * The scan passes each device to a reader, which relies on strict digit parsers for the numeric
 * fields. A udev failure gives no list at all, while a device that lacks a required attribute is
 * left out and the others are still returned.
 */
#include "platform/linux/udev_usb_backend.h"

#include <cstring>
#include <limits>

#include "platform/linux/udev_ptr.h"

namespace platform {
namespace {

// Shared by the decimal and hexadecimal parsers. `value` is written only on success, so a caller's
// preset default survives a failure.
bool ParseDigits(const char* text, uint32_t base, uint32_t limit, uint32_t& value) {
  if (text == nullptr) return false;
  size_t length = std::strlen(text);
  // Drops a single line feed: "12\n" is accepted, but a second one would fail as a non-digit.
  if (length > 0 && text[length - 1] == '\n') --length;
  if (length == 0) return false;
  uint64_t number = 0;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    number = number * base + digit;
    // Checking after each digit keeps the number within 32 bits before the next multiplication, so
    // 64 bits cannot overflow however long the text is. With limit 0xFFFF, "1FFFF" passes at
    // 0x1FFF and fails on the last digit.
    if (number > limit) return false;
  }
  value = static_cast<uint32_t>(number);
  return true;
}

// The attribute's text without its trailing line feed; empty when absent.
std::string TextAttribute(udev_device* device, const char* name) {
  const char* text = udev_device_get_sysattr_value(device, name);
  if (text == nullptr) return {};
  std::string value(text);
  if (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

// On false `info` may be partly filled, so the caller has to discard it.
bool ReadDevice(udev_device* device, UsbDeviceInfo& info) {
  const char* name = udev_device_get_sysname(device);
  const char* syspath = udev_device_get_syspath(device);
  if (name == nullptr || syspath == nullptr) return false;
  info.name = name;
  info.syspath = syspath;
  info.devpath = TextAttribute(device, "devpath");
  uint32_t busnum = 0, vendor = 0, product = 0, maxchild = 0, device_class = 0;
  // These attributes are required, as they locate and identify the device. A root hub passes too,
  // since its devpath is "0" and not empty.
  if (info.devpath.empty() ||
      !ParseSysfsDecimal(udev_device_get_sysattr_value(device, "busnum"),
                         std::numeric_limits<uint32_t>::max(), busnum) ||
      !ParseSysfsHex(udev_device_get_sysattr_value(device, "idVendor"), 0xFFFF, vendor) ||
      !ParseSysfsHex(udev_device_get_sysattr_value(device, "idProduct"), 0xFFFF, product)) {
    return false;
  }
  // The port count and class are optional: a failed parse leaves the 0 set above.
  ParseSysfsDecimal(udev_device_get_sysattr_value(device, "maxchild"), 255, maxchild);
  ParseSysfsHex(udev_device_get_sysattr_value(device, "bDeviceClass"), 0xFF, device_class);
  info.busnum = busnum;
  info.vendor_id = static_cast<uint16_t>(vendor);
  info.product_id = static_cast<uint16_t>(product);
  info.maxchild = maxchild;
  info.device_class = static_cast<uint8_t>(device_class);
  // Kept as text because sysfs also writes fractions, such as "1.5" for low speed.
  info.speed = TextAttribute(device, "speed");
  return true;
}

}  // namespace

bool ParseSysfsDecimal(const char* text, uint32_t limit, uint32_t& value) {
  return ParseDigits(text, 10, limit, value);
}

bool ParseSysfsHex(const char* text, uint32_t limit, uint32_t& value) {
  return ParseDigits(text, 16, limit, value);
}

std::optional<std::vector<UsbDeviceInfo>> UdevUsbBackend::ListUsbDevices() {
  UdevPtr udev_ctx(udev_new());
  if (!udev_ctx) return std::nullopt;
  UdevEnumeratePtr enumerate(udev_enumerate_new(udev_ctx.get()));
  // The "usb" subsystem holds interfaces as well as devices, so the DEVTYPE match narrows the scan
  // to whole devices.
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "usb") < 0 ||
      udev_enumerate_add_match_property(enumerate.get(), "DEVTYPE", "usb_device") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return std::nullopt;
  }
  std::vector<UsbDeviceInfo> devices;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevicePtr device(
        udev_device_new_from_syspath(udev_ctx.get(), udev_list_entry_get_name(entry)));
    if (!device) continue;
    const char* devtype = udev_device_get_devtype(device.get());
    if (devtype == nullptr || std::strcmp(devtype, "usb_device") != 0) continue;
    UsbDeviceInfo info;
    if (ReadDevice(device.get(), info)) devices.push_back(std::move(info));
  }
  return devices;
}

}  // namespace platform
