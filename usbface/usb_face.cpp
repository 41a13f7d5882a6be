/*
 * Answers the control transfers of a USB device put together from functions. Control sorts each
 * request by type and recipient: standard device requests are answered from identity_, speed_ and
 * the functions' descriptors, endpoint requests get fixed answers, and interface requests other
 * than a standard GET_STATUS go to the function that owns the interface. Descriptors are built
 * afresh for each request in the order of functions_, so the functions belong in place before the
 * host enumerates the device. A builder that returns no bytes means there is no such descriptor,
 * and the request stalls.
 */
#include "usbface/usb_face.h"

#include <algorithm>

#include "usbface/descriptor_bytes.h"

namespace usbface {
namespace {

constexpr uint8_t kGetStatus = 0x00;
constexpr uint8_t kClearFeature = 0x01;
constexpr uint8_t kSetFeature = 0x03;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kSetSel = 0x30;
constexpr uint8_t kSetIsochDelay = 0x31;
constexpr uint16_t kEnglish = 0x0409;
constexpr uint8_t kManufacturerString = 1;
constexpr uint8_t kProductString = 2;
constexpr uint8_t kSerialString = 3;

// A string descriptor of ASCII text (UTF-16LE on the wire), at most 126 characters.
std::vector<uint8_t> TextDescriptor(const std::string& text) {
  // The length byte counts the two header bytes too: 126 characters give 254, while 127 would give
  // 256 and wrap to 0.
  const size_t chars = std::min<size_t>(text.size(), 126);
  std::vector<uint8_t> out{static_cast<uint8_t>(2 + 2 * chars), kStringDescriptor};
  for (size_t i = 0; i < chars; ++i) Append(out, {static_cast<uint8_t>(text[i] & 0x7F), 0});
  return out;
}

}  // namespace

UsbFace::UsbFace(FaceIdentity identity, UsbSpeed speed)
    : identity_(std::move(identity)), speed_(speed) {}

void UsbFace::AddFunction(std::shared_ptr<UsbFunction> function) {
  functions_.push_back(std::move(function));
}

uint8_t UsbFace::DeviceClass() const {
  // Counts interfaces, not functions: a single video function brings two and already makes the
  // device 0xEF.
  return Interfaces().size() > 1 ? 0xEF : 0x00;
}

std::vector<uint8_t> UsbFace::DeviceDescriptor() const {
  const bool super = speed_ == UsbSpeed::kSuper;
  const uint8_t device_class = DeviceClass();
  // A composite device with an interface association says so with class 0xEF/2/1.
  const uint8_t subclass = device_class == 0xEF ? 0x02 : 0x00;
  const uint8_t protocol = device_class == 0xEF ? 0x01 : 0x00;
  // The packet size of endpoint 0 is an exponent at SuperSpeed (9 means 2^9 = 512 bytes) and a
  // plain byte count below it. A string index of 0 tells the host there is no such string, in step
  // with StringDescriptor, which returns nothing for an empty one. The closing 1 is the number of
  // configurations, and Descriptor accepts only configuration index 0.
  return {18,
          kDeviceDescriptor,
          0x00,
          static_cast<uint8_t>(super ? 0x03 : 0x02),
          device_class,
          subclass,
          protocol,
          static_cast<uint8_t>(super ? 9 : 64),
          LowByte(identity_.vendor_id),
          HighByte(identity_.vendor_id),
          LowByte(identity_.product_id),
          HighByte(identity_.product_id),
          LowByte(identity_.release),
          HighByte(identity_.release),
          static_cast<uint8_t>(identity_.manufacturer.empty() ? 0 : kManufacturerString),
          static_cast<uint8_t>(identity_.product.empty() ? 0 : kProductString),
          static_cast<uint8_t>(identity_.serial.empty() ? 0 : kSerialString),
          1};
}

std::vector<uint8_t> UsbFace::ConfigurationDescriptor() const {
  std::vector<uint8_t> body;
  for (const auto& function : functions_) function->AppendDescriptors(body, speed_);
  // The total covers the 9-byte header as well, so the body has to be complete before the header
  // is written: a 25-byte body gives 34.
  const size_t total = 9 + body.size();
  // Bus powered, 500 mA (USB 2) or 496 mA in 8 mA units (SuperSpeed).
  const uint8_t power = speed_ == UsbSpeed::kSuper ? 62 : 250;
  std::vector<uint8_t> out{9,
                           kConfigurationDescriptor,
                           LowByte(total),
                           HighByte(total),
                           static_cast<uint8_t>(Interfaces().size()),
                           1,
                           0,
                           0x80,
                           power};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> UsbFace::BosDescriptor() const {
  if (speed_ != UsbSpeed::kSuper) return {};
  // The 22 is 5 + 7 + 10 bytes and the 2 counts the capabilities; both must follow when a
  // capability is added or resized.
  return {5, kBosDescriptor, 22, 0, 2,
          // USB 2.0 extension: link power management.
          7, kDeviceCapabilityDescriptor, 0x02, 0x02, 0, 0, 0,
          // SuperSpeed: full, high and SuperSpeed; full functionality from full speed on.
          10, kDeviceCapabilityDescriptor, 0x03, 0, 0x0E, 0, 1, 10, 0x20, 0};
}

std::vector<InterfaceInfo> UsbFace::Interfaces() const {
  std::vector<InterfaceInfo> all;
  for (const auto& function : functions_) {
    for (const InterfaceInfo& info : function->Interfaces()) all.push_back(info);
  }
  return all;
}

std::vector<EndpointInfo> UsbFace::Endpoints() const {
  std::vector<EndpointInfo> all;
  for (const auto& function : functions_) {
    for (const EndpointInfo& info : function->Endpoints(speed_)) all.push_back(info);
  }
  return all;
}

UsbFunction* UsbFace::FunctionOf(uint8_t interface_number) const {
  for (const auto& function : functions_) {
    if (function->OwnsInterface(interface_number)) return function.get();
  }
  return nullptr;
}

std::vector<uint8_t> UsbFace::StringDescriptor(uint8_t index) const {
  switch (index) {
    case 0:
      return {4, kStringDescriptor, LowByte(kEnglish), HighByte(kEnglish)};
    case kManufacturerString:
      return identity_.manufacturer.empty() ? std::vector<uint8_t>{}
                                            : TextDescriptor(identity_.manufacturer);
    case kProductString:
      return identity_.product.empty() ? std::vector<uint8_t>{} : TextDescriptor(identity_.product);
    case kSerialString:
      return identity_.serial.empty() ? std::vector<uint8_t>{} : TextDescriptor(identity_.serial);
    default:
      return {};
  }
}

std::vector<uint8_t> UsbFace::Descriptor(uint8_t type, uint8_t index, uint16_t language) const {
  switch (type) {
    case kDeviceDescriptor:
      return DeviceDescriptor();
    case kConfigurationDescriptor:
      return index == 0 ? ConfigurationDescriptor() : std::vector<uint8_t>{};
    case kStringDescriptor:
      // The host asks for index 0 to learn the languages, so only the other indexes can insist on
      // a matching one.
      if (index != 0 && language != kEnglish) return {};
      return StringDescriptor(index);
    case kBosDescriptor:
      return BosDescriptor();
    default:
      // No device qualifier: the device runs at one speed only.
      return {};
  }
}

ControlAnswer UsbFace::StandardDeviceRequest(const SetupPacket& setup) {
  switch (setup.request) {
    case kGetDescriptor: {
      if (!setup.DeviceToHost()) return ControlAnswer::Stall();
      // The high byte of value is the type and the low byte the index: 0x0302 asks for string 2,
      // and setup.index then carries the language.
      std::vector<uint8_t> bytes =
          Descriptor(HighByte(setup.value), LowByte(setup.value), setup.index);
      if (bytes.empty()) return ControlAnswer::Stall();
      // The host may ask for fewer bytes than the descriptor has, often just the configuration
      // header to learn the total, so the requested length goes along.
      return ControlAnswer::Data(std::move(bytes), setup.length);
    }
    case kGetStatus:
      // Zero means bus powered and no remote wakeup, which has to agree with the 0x80 attributes
      // in the configuration descriptor.
      return ControlAnswer::Data({0, 0}, setup.length);
    case kClearFeature:
    case kSetFeature:
    case kSetSel:
    case kSetIsochDelay:
      return ControlAnswer::Done();
    default:
      return ControlAnswer::Stall();
  }
}

ControlAnswer UsbFace::Control(const SetupPacket& setup, std::span<const uint8_t> out) {
  if (setup.Type() == 0 && setup.Recipient() == 0) return StandardDeviceRequest(setup);
  if (setup.Type() == 0 && setup.Recipient() == 2) {
    // Endpoint status and halt: nothing ever halts.
    if (setup.request == kGetStatus) return ControlAnswer::Data({0, 0}, setup.length);
    if (setup.request == kClearFeature || setup.request == kSetFeature) {
      return ControlAnswer::Done();
    }
    return ControlAnswer::Stall();
  }
  if (setup.Recipient() == 1) {
    if (setup.Type() == 0 && setup.request == kGetStatus) {
      return ControlAnswer::Data({0, 0}, setup.length);
    }
    // The low byte of index names the interface; the high byte is left to the function, which may
    // read it as a unit ID as UvcFunction does. Standard requests other than GET_STATUS arrive
    // there too.
    if (UsbFunction* function = FunctionOf(LowByte(setup.index))) {
      return function->Control(setup, out);
    }
  }
  return ControlAnswer::Stall();
}

}  // namespace usbface
