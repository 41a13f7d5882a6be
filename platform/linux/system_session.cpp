/*
 * Bundles the Linux backends into one session and locks device nodes for a stretch of work.
 * SetIdentities has to come before Hold, which compares the listed HID interfaces with those
 * identities and hands the matching paths to the lock.
 */
#include "platform/linux/system_session.h"

#include "platform/linux/hidraw_backend.h"
#include "platform/linux/udev_device_watch.h"
#include "platform/linux/udev_usb_backend.h"
#include "platform/linux/v4l2_video_backend.h"

namespace platform {

SystemSession::SystemSession(std::string library_lock_folder) {
  backends_.hid = std::make_shared<HidrawBackend>();
  backends_.video = std::make_shared<V4l2VideoBackend>();
  backends_.usb = std::make_shared<UdevUsbBackend>();
  backends_.clock = std::make_shared<RealClock>();
  backends_.library_lock_folder = std::move(library_lock_folder);
}

void SystemSession::SetIdentities(std::vector<DeviceIdentity> identities) {
  identities_ = std::move(identities);
}

DeviceLockStatus SystemSession::Hold(const LockHolder&, const DeviceLockWait& wait,
                                     std::string& error) {
  // The nodes of the device the program will look for; when there is none, it finds no
  // device and has nothing to lock.
  std::vector<std::string> nodes;
  // A failed listing is treated like an absent device: the lock is asked for an empty set of
  // nodes.
  if (auto interfaces = backends_.hid->Enumerate()) {
    for (const HidInterfaceInfo& info : *interfaces) {
      for (const DeviceIdentity& identity : identities_) {
        // A device can expose several HID interfaces, so the search does not stop at the first
        // match.
        if (info.vendor_id == identity.vendor_id && info.product_id == identity.product_id)
          nodes.push_back(info.path);
      }
    }
  }
  // Set before the lock is tried, so that BusyText can name the node after a Hold that did not
  // succeed.
  locked_node_ = nodes.empty() ? std::string() : nodes.front();
  return lock_.LockNodes(nodes, wait, error);
}

bool SystemSession::Release(std::string&) {
  lock_.Release();
  return true;
}

std::string SystemSession::BusyText() const {
  std::string what = "the capture device";
  if (!locked_node_.empty()) what += " (" + locked_node_ + ")";
  return DeviceBusyText(what, {});
}

std::unique_ptr<DeviceWatch> SystemSession::Watch() {
  return std::make_unique<UdevDeviceWatch>();
}

}  // namespace platform
