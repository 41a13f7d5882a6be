#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usbface/usb_control.h"

namespace usbface {

// What the device descriptor and the strings say about the device.
struct FaceIdentity {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t release = 0x0100;  // bcdDevice
  std::string manufacturer;
  std::string product;
  std::string serial;
};

// A whole USB device made of functions (a HID interface, a video function): its device,
// configuration, string and BOS descriptors at the speed it is attached at, the standard
// requests of endpoint 0, and every interface's requests handed to the function that owns it.
// The configuration and alternate settings are the host's to choose (the transport answers
// them); everything else arrives here as a control transfer.
class UsbFace {
 public:
  UsbFace(FaceIdentity identity, UsbSpeed speed);

  // Adds a function; its interfaces and endpoints must not clash with those already added.
  void AddFunction(std::shared_ptr<UsbFunction> function);

  const FaceIdentity& Identity() const { return identity_; }
  UsbSpeed Speed() const { return speed_; }
  // The device class of the device descriptor (0xEF with an interface association, else 0).
  uint8_t DeviceClass() const;

  std::vector<uint8_t> DeviceDescriptor() const;
  std::vector<uint8_t> ConfigurationDescriptor() const;
  // Empty below SuperSpeed (a USB 2 device has none).
  std::vector<uint8_t> BosDescriptor() const;
  std::vector<InterfaceInfo> Interfaces() const;
  std::vector<EndpointInfo> Endpoints() const;

  // One control transfer on endpoint 0. `out` is the data stage of a host-to-device request.
  ControlAnswer Control(const SetupPacket& setup, std::span<const uint8_t> out);

 private:
  ControlAnswer StandardDeviceRequest(const SetupPacket& setup);
  std::vector<uint8_t> Descriptor(uint8_t type, uint8_t index, uint16_t language) const;
  std::vector<uint8_t> StringDescriptor(uint8_t index) const;
  UsbFunction* FunctionOf(uint8_t interface_number) const;

  FaceIdentity identity_;
  UsbSpeed speed_;
  std::vector<std::shared_ptr<UsbFunction>> functions_;
};

}  // namespace usbface
