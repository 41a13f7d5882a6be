#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb_tree_backend.h"

namespace usbport {

// Speed classes of a connection.
constexpr uint8_t kSpeedLow = 0;
constexpr uint8_t kSpeedFull = 1;
constexpr uint8_t kSpeedHigh = 2;
constexpr uint8_t kSpeedSuper = 3;
// Root hubs have no connection of their own; also the answer "not found".
constexpr uint8_t kSpeedNone = 255;

// The speed class of a speed as the system writes it in Mb/s: "1.5" low, "12" full, "480"
// high, 5000 or more super speed; kSpeedNone for anything else.
uint8_t SpeedClassFromMbps(std::string_view speed);

// One node of the USB tree: a device on a hub port. Its driver key identifies the device on
// this connection (the device's system path here); hubs have none.
class Usb_Device {
 public:
  Usb_Device(std::string driver_key, uint8_t speed_class);
  virtual ~Usb_Device() = default;
  Usb_Device(const Usb_Device&) = delete;
  Usb_Device& operator=(const Usb_Device&) = delete;

  // The speed class of the connection whose driver key is `driver_key`; kSpeedNone when it is
  // not this node. An empty key never matches.
  virtual uint8_t FindSpeed(std::string_view driver_key) const;

  const std::string& driver_key() const { return driver_key_; }
  uint8_t speed_class() const { return speed_class_; }

 private:
  std::string driver_key_;
  uint8_t speed_class_;
};

// A hub: a root hub of a host controller or a hub plugged into a port. It owns one entry per
// port, port 1 first; an entry is null when nothing is connected there.
class Usb_Hub : public Usb_Device {
 public:
  // A root hub (speed class kSpeedNone, description "RootHub").
  static std::unique_ptr<Usb_Hub> RootHub(std::string hub_path, size_t port_count);
  // A hub on a port ("Standard-USB-Hub") with its own connection's speed class.
  static std::unique_ptr<Usb_Hub> PortHub(std::string hub_path, uint8_t speed_class,
                                          size_t port_count);

  // Its own driver key first, then the children in port order; the first answer other than
  // kSpeedNone, else kSpeedNone.
  uint8_t FindSpeed(std::string_view driver_key) const override;

  // Puts `node` on `port` (1-based). False, and `node` is dropped, when the port does not
  // exist or is taken.
  bool Attach(size_t port, std::unique_ptr<Usb_Device> node);

  bool is_root_hub() const { return is_root_hub_; }
  const std::string& description() const { return description_; }
  const std::string& hub_path() const { return hub_path_; }
  const std::vector<std::unique_ptr<Usb_Device>>& children() const { return children_; }

 private:
  Usb_Hub(std::string hub_path, uint8_t speed_class, bool is_root_hub, size_t port_count);

  bool is_root_hub_;
  std::string description_;
  std::string hub_path_;
  std::vector<std::unique_ptr<Usb_Device>> children_;
};

// The root of the tree: one root hub per host controller bus, in the system's order.
struct UsbHostControllers {
  std::vector<std::unique_ptr<Usb_Hub>> root_hubs;

  // Asks the root hubs in order; the first answer other than kSpeedNone, else kSpeedNone.
  uint8_t FindSpeed(std::string_view driver_key) const;
};

// Hubs have at most this many ports; deeper chains than this many tiers are not USB.
constexpr size_t kMaxHubPorts = 255;
constexpr size_t kMaxTiers = 7;

// True for a root hub entry of the list (devpath "0").
bool IsRootHub(const platform::UsbDeviceInfo& device);

// Builds the tree from a device list: root hubs (devpath "0", named "usbN") become the roots;
// every other device hangs on the port given by the last number of its devpath, under the
// hub whose devpath is the rest on the same bus. Devices of class 9 become hubs with their
// maxchild ports. A device whose hub is missing, whose port does not exist or is taken, or
// whose devpath is malformed is left out.
UsbHostControllers BuildUsbTree(const std::vector<platform::UsbDeviceInfo>& devices);

}  // namespace usbport
