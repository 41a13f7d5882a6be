#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/device_error.h"

namespace usbface {

// The eight bytes that open a control transfer.
struct SetupPacket {
  uint8_t request_type = 0;
  uint8_t request = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;

  bool DeviceToHost() const { return (request_type & 0x80) != 0; }
  // 0 standard, 1 class, 2 vendor.
  uint8_t Type() const { return static_cast<uint8_t>((request_type >> 5) & 3); }
  // 0 device, 1 interface, 2 endpoint.
  uint8_t Recipient() const { return static_cast<uint8_t>(request_type & 0x1F); }
};

// Request types as they appear on the wire.
constexpr uint8_t kStandardDeviceIn = 0x80;
constexpr uint8_t kStandardInterfaceIn = 0x81;
constexpr uint8_t kClassInterfaceIn = 0xA1;
constexpr uint8_t kClassInterfaceOut = 0x21;

// How the device ends a control transfer: with its data stage done, with a STALL (a request
// it refuses), or not at all because it is gone (the cable is out).
enum class ControlEnd { kDone, kStall, kGone };

struct ControlAnswer {
  ControlEnd end = ControlEnd::kDone;
  std::vector<uint8_t> data;  // the answer of a device-to-host request

  static ControlAnswer Data(std::vector<uint8_t> bytes, uint16_t max_length) {
    if (bytes.size() > max_length) bytes.resize(max_length);
    return {ControlEnd::kDone, std::move(bytes)};
  }
  static ControlAnswer Done() { return {}; }
  static ControlAnswer Stall() { return {ControlEnd::kStall, {}}; }
  static ControlAnswer Gone() { return {ControlEnd::kGone, {}}; }
  // A failed request of a chip model: a device that went away is gone, the rest is a STALL.
  static ControlAnswer From(const platform::Status& status) {
    if (status.ok()) return Done();
    return status.cause() == platform::ErrorCause::kGone ? Gone() : Stall();
  }
};

// The connection speed the device is attached at.
enum class UsbSpeed { kHigh, kSuper };

// The endpoint types as the descriptors number them.
enum class EndpointType : uint8_t { kControl = 0, kIso = 1, kBulk = 2, kInterrupt = 3 };

// One endpoint a function uses besides endpoint 0.
struct EndpointInfo {
  uint8_t address = 0;  // bit 7: IN
  EndpointType type = EndpointType::kInterrupt;
  uint16_t max_packet_size = 0;
  uint8_t interval = 0;
  uint8_t interface_number = 0;
};

// One interface of the device, for the hosts that want to know them before the descriptors.
struct InterfaceInfo {
  uint8_t number = 0;
  uint8_t interface_class = 0;
  uint8_t subclass = 0;
  uint8_t protocol = 0;
};

// A part of the device that owns one or more interfaces: its descriptors and its requests.
class UsbFunction {
 public:
  virtual ~UsbFunction() = default;
  // Its descriptors inside the configuration descriptor, at `speed`.
  virtual void AppendDescriptors(std::vector<uint8_t>& out, UsbSpeed speed) const = 0;
  virtual std::vector<InterfaceInfo> Interfaces() const = 0;
  virtual std::vector<EndpointInfo> Endpoints(UsbSpeed speed) const = 0;
  // Whether a request addressed to interface `number` is this function's.
  bool OwnsInterface(uint8_t number) const {
    for (const InterfaceInfo& info : Interfaces()) {
      if (info.number == number) return true;
    }
    return false;
  }
  // A request to one of its interfaces (standard GET_DESCRIPTOR of the interface, or class).
  // `out` is the data stage of a host-to-device request.
  virtual ControlAnswer Control(const SetupPacket& setup, std::span<const uint8_t> out) = 0;
};

}  // namespace usbface
