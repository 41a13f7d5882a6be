/*
 * Finds the USB address, interface number, descriptors and strings behind a HID node or a capture
 * filter. On a real machine they are read from sysfs files: a HID node is followed upwards to its
 * USB interface, while a filter's path already names the interface and the port. The simulated
 * device answers from one record built in its constructor, with descriptors assembled byte by
 * byte. A lookup that fails returns the default record instead of an error.
 */
#include "record/usb_targets.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "platform/linux/uvc_descriptors.h"

namespace record {
namespace {

namespace fs = std::filesystem;

constexpr uint8_t kHidInterface = 0;
constexpr uint8_t kVideoControlInterface = 1;
constexpr UsbDeviceAddress kSimulatedAddress{1, 2};
// Limits one attribute to 1 MiB, so that a wrong path to an endless file cannot fill the memory.
constexpr size_t kMaxAttributeBytes = 1 << 20;

std::vector<uint8_t> ReadAttribute(const fs::path& path) {
  // A file that cannot be opened gives an empty result, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  char c = 0;
  while (bytes.size() < kMaxAttributeBytes && in.get(c)) bytes.push_back(static_cast<uint8_t>(c));
  return bytes;
}

std::string ReadTextAttribute(const fs::path& path) {
  const std::vector<uint8_t> bytes = ReadAttribute(path);
  // Sysfs ends its text values with a newline, which must not become part of a serial number or
  // product name.
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

unsigned long ParseNumber(const std::string& text, int base) {
  // Text without leading digits gives 0, so a missing attribute reads as 0.
  return std::strtoul(text.c_str(), nullptr, base);
}

// The device part of a target: address, descriptors and strings of a USB device folder.
void ReadUsbDevice(const fs::path& device, UsbTargetInfo& info) {
  std::error_code ignored;
  // Without busnum the folder is no USB device, and info keeps its zero address and empty
  // descriptors.
  if (!fs::exists(device / "busnum", ignored)) return;
  info.target.address.bus =
      static_cast<uint16_t>(ParseNumber(ReadTextAttribute(device / "busnum"), 10));
  info.target.address.device =
      static_cast<uint8_t>(ParseNumber(ReadTextAttribute(device / "devnum"), 10));
  // Binary data, so it is read without the trimming of line ends: a last byte of 0x0A belongs to a
  // descriptor.
  info.descriptors = ReadAttribute(device / "descriptors");
  info.manufacturer = ReadTextAttribute(device / "manufacturer");
  info.product = ReadTextAttribute(device / "product");
  info.serial = ReadTextAttribute(device / "serial");
}

// A port name as the kernel writes it ("1-2.4"): digits, dashes and dots only.
bool ValidPortName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

class Sysfs final : public UsbTargets {
 public:
  explicit Sysfs(std::string root) : root_(std::move(root)) {}

  UsbTargetInfo ForHid(const std::string& path) override {
    UsbTargetInfo info;
    // Only the last part counts: "/dev/hidraw0" gives "hidraw0".
    const std::string node = fs::path(path).filename().string();
    std::error_code error;
    // The links must be resolved first, because parent_path() only shortens the text of a path. On
    // the unresolved path the climb would go through class/hidraw and never meet the USB
    // interface.
    fs::path dir = fs::canonical(root_ / "class/hidraw" / node / "device", error);
    if (error || node.empty()) return info;
    // Up from the HID device to its USB interface, whose parent is the USB device.
    for (int depth = 0; depth < 8 && dir.has_parent_path() && dir != dir.root_path(); ++depth) {
      if (fs::exists(dir / "bInterfaceNumber", error)) {
        // Sysfs writes interface numbers in hexadecimal, unlike busnum and devnum, which are
        // decimal: "0a" is interface 10.
        info.target.interface =
            static_cast<uint8_t>(ParseNumber(ReadTextAttribute(dir / "bInterfaceNumber"), 16));
        ReadUsbDevice(dir.parent_path(), info);
        break;
      }
      dir = dir.parent_path();
    }
    return info;
  }

  // "\\?\usb#vid_1e4e&pid_7101&mi_00#1-2.1": the interface after "mi_", the port at the end.
  UsbTargetInfo ForVideo(const std::string& device_path) override {
    UsbTargetInfo info;
    const size_t mi = device_path.find("&mi_");
    const size_t hash = device_path.rfind('#');
    // Both marks must be present and in this order. In the example above, "00" after "&mi_" gives
    // interface 0, and the text after the last '#' gives port "1-2.1".
    if (mi == std::string::npos || hash == std::string::npos || hash < mi) return info;
    const std::string port = device_path.substr(hash + 1);
    if (!ValidPortName(port)) return info;
    info.target.interface = static_cast<uint8_t>(ParseNumber(device_path.substr(mi + 4, 2), 16));
    // Must come before the search for extension units, which works on the descriptors this call
    // fills in. If the device is not found they are empty.
    ReadUsbDevice(root_ / "bus/usb/devices" / port, info);
    for (const platform::UvcExtensionUnit& unit :
         platform::ParseUvcExtensionUnits(info.descriptors, info.target.interface))
      info.unit_ids.push_back(unit.unit_id);
    return info;
  }

 private:
  fs::path root_;
};

class Simulated final : public UsbTargets {
 public:
  Simulated(uint16_t vendor_id, uint16_t product_id, bool has_video) {
    // The part that both lookups share. Each returns a copy and changes only the interface number
    // in it, so info_ stays as built here.
    info_.target.address = kSimulatedAddress;
    info_.descriptors = SimulatedDescriptors(vendor_id, product_id, has_video);
    info_.product = "Simulated capture device";
  }
  UsbTargetInfo ForHid(const std::string&) override {
    UsbTargetInfo info = info_;
    info.target.interface = kHidInterface;
    return info;
  }
  UsbTargetInfo ForVideo(const std::string&) override {
    UsbTargetInfo info = info_;
    info.target.interface = kVideoControlInterface;
    return info;
  }

 private:
  UsbTargetInfo info_;
};

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

// Low and High split a 16-bit number for the low-byte-first order of USB descriptors: 0x1234 is
// written as 0x34, 0x12.
uint8_t Low(size_t value) {
  return static_cast<uint8_t>(value);
}
uint8_t High(size_t value) {
  return static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::unique_ptr<UsbTargets> SysfsUsbTargets(std::string sys_root) {
  return std::make_unique<Sysfs>(std::move(sys_root));
}

std::unique_ptr<UsbTargets> SimulatedUsbTargets(uint16_t vendor_id, uint16_t product_id,
                                                bool has_video) {
  return std::make_unique<Simulated>(vendor_id, product_id, has_video);
}

std::vector<uint8_t> SimulatedDescriptors(uint16_t vendor_id, uint16_t product_id, bool has_video) {
  // The interfaces are collected first because the configuration descriptor, which precedes them
  // in the result, must state their total length.
  std::vector<uint8_t> body;
  // Interface 0: HID, with its HID descriptor and interrupt IN endpoint.
  Append(body, {9, 0x04, kHidInterface, 0, 1, 0x03, 0, 0, 0});
  Append(body, {9, 0x21, 0x11, 0x01, 0, 1, 0x22, 0, 0});
  Append(body, {7, 0x05, 0x83, 0x03, 64, 0, 4});
  if (has_video) {
    // Interfaces 1 and 2: the video function, control and streaming.
    Append(body, {8, 0x0B, kVideoControlInterface, 2, 0x0E, 0x03, 0, 0});
    Append(body, {9, 0x04, kVideoControlInterface, 0, 0, 0x0E, 0x01, 0, 0});
    // The length stated inside this header is its own 13 bytes, so no units follow it. The last
    // two bytes name one streaming interface, number 2, and must agree with the interface below.
    Append(body, {13, 0x24, 0x01, 0x00, 0x01, 13, 0, 0x00, 0x6C, 0xDC, 0x02, 1, 2});
    Append(body, {9, 0x04, 2, 0, 1, 0x0E, 0x02, 0, 0});
    Append(body, {7, 0x05, 0x81, 0x02, 0x00, 0x02, 0});
  }
  // The configuration descriptor counts its own 9 bytes: 9 + 25 = 34 with HID alone, and 9 + 71 =
  // 80 with video.
  const size_t total = 9 + body.size();
  // Must match the interfaces appended above: HID alone, or HID with video control and streaming.
  const uint8_t interfaces = has_video ? 3 : 1;
  std::vector<uint8_t> out;
  // Of the three string indexes near the end only the product's is set, to 1, in line with the
  // Simulated class, which fills in just the product name.
  Append(out, {18, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, Low(vendor_id), High(vendor_id),
               Low(product_id), High(product_id), 0x00, 0x01, 0, 1, 0, 1});
  Append(out, {9, 0x02, Low(total), High(total), interfaces, 1, 0, 0x80, 250});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace record
