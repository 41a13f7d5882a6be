/*
 * Turns udev's USB events into notices for an event loop: the loop polls Fd and calls Take, which
 * drains what is waiting. A monitor is kept only when each set-up step worked; otherwise Take
 * returns an empty list.
 */
#include "platform/linux/udev_device_watch.h"

#include <poll.h>

#include <cstring>

namespace platform {

UdevDeviceWatch::UdevDeviceWatch() : udev_(udev_new()) {
  if (!udev_) return;
  // The "udev" source sends an event after the udev daemon has handled it, later than the "kernel"
  // source would.
  UdevMonitorPtr monitor(udev_monitor_new_from_netlink(udev_.get(), "udev"));
  if (!monitor ||
      udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "usb", "usb_device") < 0 ||
      udev_monitor_enable_receiving(monitor.get()) < 0 || udev_monitor_get_fd(monitor.get()) < 0) {
    return;
  }
  monitor_ = std::move(monitor);
}

int UdevDeviceWatch::Fd() const {
  return monitor_ ? udev_monitor_get_fd(monitor_.get()) : -1;
}

std::vector<DeviceNotice> UdevDeviceWatch::Take() {
  std::vector<DeviceNotice> notices;
  if (!monitor_) return notices;
  for (;;) {
    // The monitor's socket may block: read only what is waiting.
    pollfd ready{udev_monitor_get_fd(monitor_.get()), POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) break;
    UdevDevicePtr device(udev_monitor_receive_device(monitor_.get()));
    if (!device) break;
    const char* action = udev_device_get_action(device.get());
    // Events without an action are skipped, and actions such as "change" match neither test below.
    if (action == nullptr) continue;
    if (std::strcmp(action, "add") == 0) notices.push_back(DeviceNotice::kArrived);
    if (std::strcmp(action, "remove") == 0) notices.push_back(DeviceNotice::kRemoved);
  }
  return notices;
}

}  // namespace platform
