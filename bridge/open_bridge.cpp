#include "bridge/open_bridge.h"

#include <cstdio>

namespace bridge {

bool OpenBridge(BridgeDevice& device, hid::HidDiscovery& discovery, platform::HidBackend& backend) {
  char line[80];
  std::snprintf(line, sizeof line, "Open Device Info--VID/PID (0x%04x~0x%04x) \n",
                discovery.wanted_vendor_id, discovery.wanted_product_id);
  device.Debug(line);
  std::vector<hid::HidDeviceRecord> records;
  uint32_t count = 0;
  const bool listed = hid::FindHidDevice(discovery, backend, records, count);
  // Without a list nothing is known about the device, so the open record and its buffers stay
  // as they were: the caller changes nothing either.
  if (discovery.list_failed) return false;
  device.staging.Release();
  hid::CloseHidDevice(device.record);
  if (!listed || !discovery.device_found) return false;
  device.record = std::move(records[discovery.found_index]);
  return SetUpStagingBuffers(device) && device.staging.Ready();
}

}  // namespace bridge
