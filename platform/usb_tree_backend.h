#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One USB device as the system lists it: root hubs, external hubs and every other device.
struct UsbDeviceInfo {
  std::string name;          // kernel name: "usb2" for a root hub, "2-1.4" for a device
  std::string syspath;       // where the system keeps the device; stable while it is plugged in
  uint32_t busnum = 0;       // the bus, one per root hub
  std::string devpath;       // "0" for a root hub, else the port numbers from the root hub down,
                             // separated by dots ("1.4": port 4 of the hub on root port 1)
  uint32_t maxchild = 0;     // downstream ports; 0 for a device that is no hub
  uint8_t device_class = 0;  // bDeviceClass of the device descriptor (9: hub)
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  std::string speed;  // negotiated speed in Mb/s as the kernel writes it: "1.5", "12", "480",
                      // "5000", "10000", "20000"; empty when unknown
};

// Lists the machine's USB devices. Linux: libudev (subsystem "usb", devtype "usb_device");
// tests and --simulate: devsim's simulated USB tree.
class UsbTreeBackend {
 public:
  virtual ~UsbTreeBackend() = default;
  // The present USB devices, root hubs included, in the system's order; devices whose
  // identity cannot be read are left out. nullopt when the list cannot be obtained.
  virtual std::optional<std::vector<UsbDeviceInfo>> ListUsbDevices() = 0;
};

}  // namespace platform
