/*
 * Lists the system's USB devices, builds a tree from them and looks up each device with the wanted
 * IDs by its syspath to learn its speed class.
 */
#include "usbport/port_check.h"

#include "usbport/usb_tree.h"

namespace usbport {

UsbPortStatus CheckUsbPort(platform::UsbTreeBackend& backend, uint16_t vendor_id,
                           uint16_t product_id) {
  const auto devices = backend.ListUsbDevices();
  if (!devices) return UsbPortStatus::kNoDevice;
  const UsbHostControllers tree = BuildUsbTree(*devices);
  UsbPortStatus status = UsbPortStatus::kNoDevice;
  for (const auto& device : *devices) {
    if (IsRootHub(device) || device.vendor_id != vendor_id || device.product_id != product_id) {
      continue;
    }
    // A matching hub comes out as kNotSuperSpeed at whatever speed it runs, because the tree gives
    // hubs no key to be found by.
    status = tree.FindSpeed(device.syspath) == kSpeedSuper ? UsbPortStatus::kSuperSpeed
                                                           : UsbPortStatus::kNotSuperSpeed;
  }
  return status;
}

}  // namespace usbport
