#pragma once

// Which USB device and interface the program's HID connections and capture filters reach, and
// that device's descriptors, so that a recording can show the transfers as they go on the bus.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record/session_events.h"

namespace record {

struct UsbTargetInfo {
  UsbTarget target;
  // The device descriptor, then the configuration descriptors (sysfs `descriptors`).
  std::vector<uint8_t> descriptors;
  // The device's strings by the index its device descriptor gives them; empty when unknown.
  std::string manufacturer;
  std::string product;
  std::string serial;
  // The extension units' IDs by topology node (capture filters); a node past the list is
  // addressed as unit node + 1.
  std::vector<uint8_t> unit_ids;
};

class UsbTargets {
 public:
  virtual ~UsbTargets() = default;
  virtual UsbTargetInfo ForHid(const std::string& path) = 0;
  virtual UsbTargetInfo ForVideo(const std::string& device_path) = 0;
};

// A real machine's devices, found in sysfs below `sys_root` ("/sys"). A node whose USB device
// cannot be found is given bus 0, device 0 and no descriptors.
std::unique_ptr<UsbTargets> SysfsUsbTargets(std::string sys_root);

// The simulated device: one composite device at bus 1, address 2, with the IDs it answers to,
// its HID interface 0 and, when it has capture filters, its video control interface 1.
std::unique_ptr<UsbTargets> SimulatedUsbTargets(uint16_t vendor_id, uint16_t product_id,
                                                bool has_video);

// The descriptors of the simulated device (exposed for the tests).
std::vector<uint8_t> SimulatedDescriptors(uint16_t vendor_id, uint16_t product_id, bool has_video);

}  // namespace record
