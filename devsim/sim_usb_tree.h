#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/usb_tree_backend.h"

namespace devsim {

// Connection speeds as the kernel writes them, in Mb/s.
inline constexpr std::string_view kUsbSpeedLow = "1.5";
inline constexpr std::string_view kUsbSpeedFull = "12";
inline constexpr std::string_view kUsbSpeedHigh = "480";
inline constexpr std::string_view kUsbSpeedSuper = "5000";
inline constexpr std::string_view kUsbSpeedSuperPlus = "10000";

// The audio module that some variants of the product carry on the USB bus.
inline constexpr uint16_t kModuleVendorId = 0xEB1A;
inline constexpr uint16_t kModuleProductId = 0x5125;

// What a plugged device says about itself. A hub has class 9 and its number of ports.
struct SimUsbIdentity {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint8_t device_class = 0;
  uint32_t ports = 0;
};

// A simulated external hub with `ports` ports (USB 2 or USB 3 product ID).
SimUsbIdentity SimHubIdentity(uint32_t ports, bool usb3);

enum class UsbHotplugAction { kAdd, kRemove };

struct UsbHotplugEvent {
  UsbHotplugAction action = UsbHotplugAction::kAdd;
  platform::UsbDeviceInfo device;
};

using UsbHotplugListener = std::function<void(const UsbHotplugEvent&)>;

// The USB tree of a simulated machine: root hubs, hubs and devices on their ports, each with
// its connection speed, listed as the Linux backend lists a real machine. Devices can be
// plugged and unplugged at any time (hot-plug); a listener hears of every change. Safe to use
// from several threads; the listener is called outside the tree's lock.
class SimUsbTree final : public platform::UsbTreeBackend {
 public:
  // Adds the root hub of the next bus (buses count from 1) with `ports` ports. Returns its
  // name, "usbN".
  std::string AddRootHub(uint32_t ports, std::string_view speed);

  // Plugs a device into `port` of the hub named `hub`, connected at `speed`. Returns the new
  // device's name ("N-P", "N-P.Q" behind a hub), or empty when the hub is unknown or no hub,
  // the port does not exist or is taken, or the chain would be deeper than USB allows.
  std::string Plug(std::string_view hub, uint32_t port, const SimUsbIdentity& identity,
                   std::string_view speed);

  // Unplugs the device named `name` and everything behind it (children are reported first).
  // False when there is no such device.
  bool Unplug(std::string_view name);

  bool IsPlugged(std::string_view name) const;
  void SetHotplugListener(UsbHotplugListener listener);
  // Failure switch for tests: the list cannot be obtained.
  void SetListFails(bool fails);

  std::optional<std::vector<platform::UsbDeviceInfo>> ListUsbDevices() override;

 private:
  const platform::UsbDeviceInfo* FindLocked(std::string_view name) const;
  bool PortTakenLocked(const platform::UsbDeviceInfo& hub, uint32_t port) const;
  void Notify(UsbHotplugAction action, const std::vector<platform::UsbDeviceInfo>& devices);

  mutable std::mutex mutex_;
  std::vector<platform::UsbDeviceInfo> devices_;
  uint32_t next_bus_ = 1;
  bool list_fails_ = false;
  UsbHotplugListener listener_;
};

// Where the capture device sits in the standard simulated machine.
enum class SimCapturePort {
  kRootUsb3,       // a SuperSpeed root port
  kRootUsb2,       // a USB 2 root port (high speed)
  kBehindUsb3Hub,  // port 1 of an external USB 3 hub, at SuperSpeed
  kBehindUsb2Hub,  // port 1 of an external USB 2 hub, at high speed
  kAbsent,         // not plugged in
};

// Names of the interesting nodes of the standard machine.
struct SimUsbLayout {
  std::string usb2_root;  // "usb1"
  std::string usb3_root;  // "usb2"
  std::string hub;        // the external hub on the capture device's bus, when there is one
  std::string capture;    // the capture device; empty when absent
  std::string module;     // the audio module; empty when not plugged
};

// Fills `tree` with a machine of one xHCI controller: bus 1 a USB 2 root hub and bus 2 a USB 3
// root hub, 4 ports each, a keyboard at full speed on 1-1, the capture device (identity
// `capture`) where `where` says, and with `with_module` the audio module at high speed on 1-3.
// An external USB 3 hub shows as its USB 2 part on bus 1 and its USB 3 part on bus 2, as
// real ones do.
SimUsbLayout PopulateSimUsbMachine(SimUsbTree& tree, SimCapturePort where,
                                   uint16_t capture_vendor_id, uint16_t capture_product_id,
                                   bool with_module = false);

}  // namespace devsim
