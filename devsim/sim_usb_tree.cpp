/*
 * Simulates USB buses as one flat list of device records, where the tree exists only in each
 * record's bus number and devpath. Plugging derives a child's devpath, name and syspath from its
 * hub, and unplugging finds a whole subtree by comparing devpaths. Both change the list under the
 * mutex, copy the affected records, release the mutex and only then notify the listener. The last
 * function builds a standard machine through the same public calls, so a listener set beforehand
 * hears of its devices too.
 */
#include "devsim/sim_usb_tree.h"

#include <algorithm>
#include <utility>

namespace devsim {
namespace {

constexpr uint8_t kHubClass = 9;
constexpr uint16_t kRootHubVendorId = 0x1D6B;  // root hubs of the Linux host controllers
constexpr uint16_t kSimHubVendorId = 0x05E3;
constexpr size_t kMaxDevpathPorts = 6;  // seven tiers, the root hub being the first

bool IsHub(const platform::UsbDeviceInfo& device) {
  return device.devpath == "0" || device.device_class == kHubClass;
}

// True when `device` is `top` itself or hangs somewhere below it.
bool IsAtOrBelow(const platform::UsbDeviceInfo& device, const platform::UsbDeviceInfo& top) {
  if (device.busnum != top.busnum) return false;
  // A root hub's devpath is not a prefix of its children's (port 2 is "2", not "0.2"), so the
  // whole bus counts as below it.
  if (top.devpath == "0") return true;
  // The added dot keeps siblings apart: below "1" lies "1.3", but not "10".
  return device.devpath == top.devpath || device.devpath.rfind(top.devpath + ".", 0) == 0;
}

// Counts the ports on the way from the root hub: "0" gives 0, "2" gives 1 and "2.1" gives 2.
size_t Depth(const platform::UsbDeviceInfo& device) {
  return device.devpath == "0" ? 0
                               : 1 + std::count(device.devpath.begin(), device.devpath.end(), '.');
}

// Linux names its root hubs 1d6b:0001 (USB 1.1), 0002 (USB 2) and 0003 (USB 3).
uint16_t RootHubProductId(std::string_view speed) {
  // Any speed not named in this function, SuperSpeed and SuperSpeedPlus included, ends up as
  // 0x0003.
  if (speed == kUsbSpeedLow || speed == kUsbSpeedFull) return 0x0001;
  return speed == kUsbSpeedHigh ? 0x0002 : 0x0003;
}

std::string ChildDevpath(const platform::UsbDeviceInfo& hub, uint32_t port) {
  return hub.devpath == "0" ? std::to_string(port) : hub.devpath + "." + std::to_string(port);
}

}  // namespace

SimUsbIdentity SimHubIdentity(uint32_t ports, bool usb3) {
  return SimUsbIdentity{kSimHubVendorId, static_cast<uint16_t>(usb3 ? 0x0620 : 0x0610), kHubClass,
                        ports};
}

std::string SimUsbTree::AddRootHub(uint32_t ports, std::string_view speed) {
  platform::UsbDeviceInfo root;
  {
    std::lock_guard lock(mutex_);
    // Bus numbers only grow, so a root hub added after another was unplugged gets a new name.
    root.busnum = next_bus_++;
    root.name = "usb" + std::to_string(root.busnum);
    root.syspath = "/sys/devices/simulated/" + root.name;
    root.devpath = "0";
    root.maxchild = ports;
    root.device_class = kHubClass;
    root.vendor_id = kRootHubVendorId;
    root.product_id = RootHubProductId(speed);
    root.speed = speed;
    devices_.push_back(root);
  }
  Notify(UsbHotplugAction::kAdd, {root});
  return root.name;
}

std::string SimUsbTree::Plug(std::string_view hub, uint32_t port, const SimUsbIdentity& identity,
                             std::string_view speed) {
  platform::UsbDeviceInfo device;
  {
    std::lock_guard lock(mutex_);
    // Points into devices_, so everything needed from the parent is read before the push_back
    // below, which may move the records.
    const platform::UsbDeviceInfo* parent = FindLocked(hub);
    // Ports count from 1. The depth test looks at the new device: a hub at depth 5 can still take
    // one at depth 6, but nothing fits behind that one.
    if (parent == nullptr || !IsHub(*parent) || port == 0 || port > parent->maxchild ||
        Depth(*parent) + 1 > kMaxDevpathPorts || PortTakenLocked(*parent, port)) {
      return {};
    }
    device.busnum = parent->busnum;
    device.devpath = ChildDevpath(*parent, port);
    device.name = std::to_string(device.busnum) + "-" + device.devpath;
    // Paths nest as in sysfs: device 1-2.1 gets /sys/devices/simulated/usb1/1-2/1-2.1.
    device.syspath = parent->syspath + "/" + device.name;
    // A port count given for a device that is not a hub is ignored.
    device.maxchild = identity.device_class == kHubClass ? identity.ports : 0;
    device.device_class = identity.device_class;
    device.vendor_id = identity.vendor_id;
    device.product_id = identity.product_id;
    device.speed = speed;
    devices_.push_back(device);
  }
  Notify(UsbHotplugAction::kAdd, {device});
  return device.name;
}

bool SimUsbTree::Unplug(std::string_view name) {
  std::vector<platform::UsbDeviceInfo> removed;
  {
    std::lock_guard lock(mutex_);
    const platform::UsbDeviceInfo* target = FindLocked(name);
    if (target == nullptr) return false;
    // A copy, because target points into devices_ and remove_if moves records around while the
    // predicate still compares against top.
    const platform::UsbDeviceInfo top = *target;
    const auto below = [&top](const platform::UsbDeviceInfo& d) { return IsAtOrBelow(d, top); };
    std::copy_if(devices_.begin(), devices_.end(), std::back_inserter(removed), below);
    devices_.erase(std::remove_if(devices_.begin(), devices_.end(), below), devices_.end());
  }
  // Deepest first, so 1-2.1 is reported before its hub 1-2. Devices of equal depth keep the order
  // in which they were plugged.
  std::stable_sort(removed.begin(), removed.end(),
                   [](const auto& a, const auto& b) { return Depth(a) > Depth(b); });
  Notify(UsbHotplugAction::kRemove, removed);
  return true;
}

bool SimUsbTree::IsPlugged(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return FindLocked(name) != nullptr;
}

void SimUsbTree::SetHotplugListener(UsbHotplugListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void SimUsbTree::SetListFails(bool fails) {
  std::lock_guard lock(mutex_);
  list_fails_ = fails;
}

std::optional<std::vector<platform::UsbDeviceInfo>> SimUsbTree::ListUsbDevices() {
  std::lock_guard lock(mutex_);
  // A failed listing is nullopt, which callers can tell from the empty list of a machine without
  // devices.
  if (list_fails_) return std::nullopt;
  return devices_;
}

// The caller must hold mutex_ and may use the pointer only until it releases the lock or changes
// devices_.
const platform::UsbDeviceInfo* SimUsbTree::FindLocked(std::string_view name) const {
  const auto found = std::find_if(devices_.begin(), devices_.end(),
                                  [name](const auto& device) { return device.name == name; });
  return found == devices_.end() ? nullptr : &*found;
}

bool SimUsbTree::PortTakenLocked(const platform::UsbDeviceInfo& hub, uint32_t port) const {
  const std::string devpath = ChildDevpath(hub, port);
  return std::any_of(devices_.begin(), devices_.end(), [&](const auto& device) {
    return device.busnum == hub.busnum && device.devpath == devpath;
  });
}

// Must be called without mutex_ held, since it locks the mutex itself. The listener runs from a
// copy outside the lock, so it may call back into the tree or replace itself; events of the
// current batch still go to the copy.
void SimUsbTree::Notify(UsbHotplugAction action,
                        const std::vector<platform::UsbDeviceInfo>& devices) {
  UsbHotplugListener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (!listener) return;
  for (const auto& device : devices) listener(UsbHotplugEvent{action, device});
}

SimUsbLayout PopulateSimUsbMachine(SimUsbTree& tree, SimCapturePort where,
                                   uint16_t capture_vendor_id, uint16_t capture_product_id,
                                   bool with_module) {
  constexpr SimUsbIdentity kKeyboard{0x046D, 0xC31C, 0, 0};
  const SimUsbIdentity capture{capture_vendor_id, capture_product_id, 0xEF, 0};
  SimUsbLayout layout;
  // On a fresh tree this order makes the USB 2 root usb1 and the USB 3 root usb2.
  layout.usb2_root = tree.AddRootHub(4, kUsbSpeedHigh);
  layout.usb3_root = tree.AddRootHub(4, kUsbSpeedSuper);
  tree.Plug(layout.usb2_root, 1, kKeyboard, kUsbSpeedFull);
  if (with_module) {
    layout.module =
        tree.Plug(layout.usb2_root, 3, {kModuleVendorId, kModuleProductId, 0, 0}, kUsbSpeedHigh);
  }
  // The fixed ports do not collide: on bus 1 the keyboard has port 1, an external hub 2, the
  // module 3 and the capture device 4. On a fresh tree the capture device becomes 2-1, 1-4, 2-2.1
  // or 1-2.1, in the order of the cases.
  switch (where) {
    case SimCapturePort::kRootUsb3:
      layout.capture = tree.Plug(layout.usb3_root, 1, capture, kUsbSpeedSuper);
      break;
    case SimCapturePort::kRootUsb2:
      layout.capture = tree.Plug(layout.usb2_root, 4, capture, kUsbSpeedHigh);
      break;
    case SimCapturePort::kBehindUsb3Hub:
      // The name of this half is dropped, because layout.hub means the half on the capture
      // device's bus.
      tree.Plug(layout.usb2_root, 2, SimHubIdentity(4, false), kUsbSpeedHigh);
      layout.hub = tree.Plug(layout.usb3_root, 2, SimHubIdentity(4, true), kUsbSpeedSuper);
      layout.capture = tree.Plug(layout.hub, 1, capture, kUsbSpeedSuper);
      break;
    case SimCapturePort::kBehindUsb2Hub:
      layout.hub = tree.Plug(layout.usb2_root, 2, SimHubIdentity(4, false), kUsbSpeedHigh);
      layout.capture = tree.Plug(layout.hub, 1, capture, kUsbSpeedHigh);
      break;
    case SimCapturePort::kAbsent:
      break;
  }
  return layout;
}

}  // namespace devsim
