#pragma once

#include "bridge/bridge_device.h"
#include "hid/hid_device_record.h"
#include "platform/hid_backend.h"

namespace bridge {

// Looks for the device with the wanted IDs of `discovery`, keeps its record in `device` and
// sets up the staging buffers. Writes "Open Device Info--VID/PID (0x%04x~0x%04x) \n" first.
// False when no such device was found or its controls do not fit the protocol; `discovery`
// then tells which (device_found, access_denied). When the list of HID interfaces cannot be
// obtained (discovery.list_failed) the record and buffers already in `device` are left as
// they were.
bool OpenBridge(BridgeDevice& device, hid::HidDiscovery& discovery, platform::HidBackend& backend);

}  // namespace bridge
