#pragma once

#include <vector>

#include "platform/device_session.h"
#include "platform/linux/udev_ptr.h"

namespace platform {

// Arrival and removal notices of the system's USB devices: a libudev monitor of the "usb"
// subsystem's "usb_device"s. Fd() is -1 when no monitor could be made.
class UdevDeviceWatch final : public DeviceWatch {
 public:
  UdevDeviceWatch();

  int Fd() const override;
  std::vector<DeviceNotice> Take() override;

 private:
  UdevPtr udev_;
  UdevMonitorPtr monitor_;
};

}  // namespace platform
