/*
 * Turns the flat list of USB devices into a tree of hubs and ports, and finds a device's speed
 * class in it by key. BuildUsbTree places the root hubs first and then the other devices by depth,
 * so that a hub is in the index before its children look for it. The index only borrows the hubs
 * and lives as long as the build; the tree owns them through root_hubs and each hub's children_. A
 * device with a malformed path, no known parent or a taken port is left out, and a search for it
 * gives kSpeedNone.
 */
#include "usbport/usb_tree.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace usbport {
namespace {

constexpr uint8_t kHubClass = 9;

// A devpath split into its port numbers; nullopt when malformed or deeper than USB allows.
std::optional<std::vector<size_t>> PortChain(std::string_view devpath) {
  std::vector<size_t> ports;
  size_t start = 0;
  // The bound is inclusive so that an empty path or a trailing dot yields an empty part and is
  // rejected: "1.4.2" gives 1, 4, 2, while "1." gives nullopt.
  while (start <= devpath.size()) {
    const size_t dot = std::min(devpath.find('.', start), devpath.size());
    const std::string_view part = devpath.substr(start, dot - start);
    // At most three digits keeps the number below 1000, so the sum below cannot overflow.
    if (part.empty() || part.size() > 3) return std::nullopt;
    size_t port = 0;
    for (const char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      port = port * 10 + static_cast<size_t>(c - '0');
    }
    if (port == 0 || port > kMaxHubPorts) return std::nullopt;
    ports.push_back(port);
    if (ports.size() > kMaxTiers - 1) return std::nullopt;
    start = dot + 1;
  }
  return ports;
}

// The devpath of the hub a device hangs on: everything before the last dot, "" for root ports.
std::string ParentDevpath(std::string_view devpath) {
  // "1.4.2" hangs on "1.4", and "3" gives "", the key under which AddRootHubs files the root hub
  // of each bus.
  const size_t dot = devpath.rfind('.');
  return dot == std::string_view::npos ? std::string() : std::string(devpath.substr(0, dot));
}

struct Placement {
  const platform::UsbDeviceInfo* device;
  size_t port;
  size_t depth;
};

using HubIndex = std::map<std::pair<uint32_t, std::string>, Usb_Hub*>;

void AddRootHubs(const std::vector<platform::UsbDeviceInfo>& devices, UsbHostControllers& tree,
                 HubIndex& hubs) {
  for (const auto& device : devices) {
    if (!IsRootHub(device) || hubs.count({device.busnum, ""}) != 0) continue;
    auto root = Usb_Hub::RootHub(device.syspath, std::min<size_t>(device.maxchild, kMaxHubPorts));
    hubs[{device.busnum, ""}] = root.get();
    tree.root_hubs.push_back(std::move(root));
  }
}

std::vector<Placement> PortDevicesByDepth(const std::vector<platform::UsbDeviceInfo>& devices) {
  std::vector<Placement> placements;
  for (const auto& device : devices) {
    if (IsRootHub(device)) continue;
    const auto chain = PortChain(device.devpath);
    if (chain) placements.push_back({&device, chain->back(), chain->size()});
  }
  // AddPortDevice needs parents before their children. The stable sort keeps list order within a
  // depth, so the first of two devices claiming the same port gets it.
  std::stable_sort(placements.begin(), placements.end(),
                   [](const Placement& a, const Placement& b) { return a.depth < b.depth; });
  return placements;
}

void AddPortDevice(const Placement& placement, HubIndex& hubs) {
  const platform::UsbDeviceInfo& device = *placement.device;
  const auto parent = hubs.find({device.busnum, ParentDevpath(device.devpath)});
  // Without a known parent the device is dropped, and if it is a hub, so is everything behind it.
  if (parent == hubs.end()) return;
  const uint8_t speed_class = SpeedClassFromMbps(device.speed);
  if (device.device_class != kHubClass) {
    parent->second->Attach(placement.port,
                           std::make_unique<Usb_Device>(device.syspath, speed_class));
    return;
  }
  auto hub = Usb_Hub::PortHub(device.syspath, speed_class,
                              std::min<size_t>(device.maxchild, kMaxHubPorts));
  Usb_Hub* hub_node = hub.get();
  // Indexed only once attached: a refused hub is destroyed, and hub_node would be left dangling in
  // the index.
  if (parent->second->Attach(placement.port, std::move(hub))) {
    hubs.emplace(std::make_pair(device.busnum, device.devpath), hub_node);
  }
}

}  // namespace

uint8_t SpeedClassFromMbps(std::string_view speed) {
  if (speed == "1.5") return kSpeedLow;
  if (speed == "12") return kSpeedFull;
  if (speed == "480") return kSpeedHigh;
  // Nine digits stay within 32 bits. A whole number below 5000 that is not listed above, such as
  // 1000, ends as kSpeedNone, while 10000 counts as super.
  if (speed.empty() || speed.size() > 9) return kSpeedNone;
  uint32_t mbps = 0;
  for (const char c : speed) {
    if (c < '0' || c > '9') return kSpeedNone;
    mbps = mbps * 10 + static_cast<uint32_t>(c - '0');
  }
  return mbps >= 5000 ? kSpeedSuper : kSpeedNone;
}

Usb_Device::Usb_Device(std::string driver_key, uint8_t speed_class)
    : driver_key_(std::move(driver_key)), speed_class_(speed_class) {}

uint8_t Usb_Device::FindSpeed(std::string_view driver_key) const {
  // Hubs hold an empty key, so an empty search key must not match.
  return !driver_key.empty() && driver_key == driver_key_ ? speed_class_ : kSpeedNone;
}

Usb_Hub::Usb_Hub(std::string hub_path, uint8_t speed_class, bool is_root_hub, size_t port_count)
    : Usb_Device(std::string(), speed_class),
      is_root_hub_(is_root_hub),
      description_(is_root_hub ? "RootHub" : "Standard-USB-Hub"),
      hub_path_(std::move(hub_path)),
      children_(port_count) {}

std::unique_ptr<Usb_Hub> Usb_Hub::RootHub(std::string hub_path, size_t port_count) {
  return std::unique_ptr<Usb_Hub>(new Usb_Hub(std::move(hub_path), kSpeedNone, true, port_count));
}

std::unique_ptr<Usb_Hub> Usb_Hub::PortHub(std::string hub_path, uint8_t speed_class,
                                          size_t port_count) {
  return std::unique_ptr<Usb_Hub>(new Usb_Hub(std::move(hub_path), speed_class, false, port_count));
}

uint8_t Usb_Hub::FindSpeed(std::string_view driver_key) const {
  const uint8_t own = Usb_Device::FindSpeed(driver_key);
  if (own != kSpeedNone) return own;
  for (const auto& child : children_) {
    if (!child) continue;
    const uint8_t found = child->FindSpeed(driver_key);
    // kSpeedNone doubles as "not found", so the search goes on past it, and a device of unknown
    // speed looks the same as an absent one.
    if (found != kSpeedNone) return found;
  }
  return kSpeedNone;
}

bool Usb_Hub::Attach(size_t port, std::unique_ptr<Usb_Device> node) {
  // Ports count from 1, so port 1 fills slot 0. On a refusal the node is destroyed with the call.
  if (port == 0 || port > children_.size() || children_[port - 1]) return false;
  children_[port - 1] = std::move(node);
  return true;
}

uint8_t UsbHostControllers::FindSpeed(std::string_view driver_key) const {
  for (const auto& root : root_hubs) {
    const uint8_t found = root->FindSpeed(driver_key);
    if (found != kSpeedNone) return found;
  }
  return kSpeedNone;
}

bool IsRootHub(const platform::UsbDeviceInfo& device) {
  // PortChain rejects port 0, so this path cannot also stand for a device on a port.
  return device.devpath == "0";
}

UsbHostControllers BuildUsbTree(const std::vector<platform::UsbDeviceInfo>& devices) {
  UsbHostControllers tree;
  HubIndex hubs;
  AddRootHubs(devices, tree, hubs);
  for (const Placement& placement : PortDevicesByDepth(devices)) AddPortDevice(placement, hubs);
  return tree;
}

}  // namespace usbport
