#pragma once

#include <cstdint>

#include "platform/usb_tree_backend.h"

namespace usbport {

// The result of the port check, numbered as the updater's refresh knows it.
enum class UsbPortStatus : int {
  kNoDevice = 0,       // no USB device with the wanted IDs is present
  kNotSuperSpeed = 1,  // present, but not at SuperSpeed (or its node is not in the tree)
  kSuperSpeed = 2,     // present at SuperSpeed (5000 Mb/s or more)
};

// Builds the USB tree from `backend`, looks for every device (root hubs aside) with the
// wanted vendor and product ID and asks the tree for its connection's speed class: super
// speed gives kSuperSpeed, anything else kNotSuperSpeed; with several such devices the last
// one in the system's order decides. kNoDevice when none is there or the list cannot be had.
// The tree lives only during the call. Shows nothing.
UsbPortStatus CheckUsbPort(platform::UsbTreeBackend& backend, uint16_t vendor_id,
                           uint16_t product_id);

}  // namespace usbport
