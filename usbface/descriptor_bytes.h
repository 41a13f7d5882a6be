/*
 * Writes USB interface and endpoint descriptors as raw bytes onto the end of a growing buffer, so
 * callers set the descriptor order by the order of their calls. Fields of two bytes go out low
 * byte first through LowByte and HighByte.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "usbface/usb_control.h"

namespace usbface {

// Descriptor types.
constexpr uint8_t kDeviceDescriptor = 0x01;
constexpr uint8_t kConfigurationDescriptor = 0x02;
constexpr uint8_t kStringDescriptor = 0x03;
constexpr uint8_t kInterfaceDescriptor = 0x04;
constexpr uint8_t kEndpointDescriptor = 0x05;
constexpr uint8_t kDeviceQualifierDescriptor = 0x06;
constexpr uint8_t kInterfaceAssociationDescriptor = 0x0B;
constexpr uint8_t kBosDescriptor = 0x0F;
constexpr uint8_t kDeviceCapabilityDescriptor = 0x10;
constexpr uint8_t kSuperSpeedCompanionDescriptor = 0x30;

inline void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}
// Keeps bits 0 to 7: 0x0140 gives 0x40 here and 0x01 from HighByte; bits above 15 are lost in
// both.
inline uint8_t LowByte(size_t value) {
  return static_cast<uint8_t>(value);
}
inline uint8_t HighByte(size_t value) {
  return static_cast<uint8_t>(value >> 8);
}

// An interface descriptor (alternate setting 0).
inline void AppendInterface(std::vector<uint8_t>& out, const InterfaceInfo& info,
                            uint8_t endpoints) {
  Append(out, {9, kInterfaceDescriptor, info.number, 0, endpoints, info.interface_class,
               info.subclass, info.protocol, 0});
}

// An endpoint descriptor, with its SuperSpeed companion when the device runs at SuperSpeed.
inline void AppendEndpoint(std::vector<uint8_t>& out, const EndpointInfo& endpoint,
                           UsbSpeed speed) {
  Append(out, {7, kEndpointDescriptor, endpoint.address, static_cast<uint8_t>(endpoint.type),
               LowByte(endpoint.max_packet_size), HighByte(endpoint.max_packet_size),
               endpoint.interval});
  // The companion must directly follow its endpoint, so it is appended here and not by the caller.
  if (speed != UsbSpeed::kSuper) return;
  // An interrupt endpoint of 64 bytes writes 40 00 as its bytes per interval; the other types
  // write zero.
  const uint16_t per_interval =
      endpoint.type == EndpointType::kInterrupt ? endpoint.max_packet_size : 0;
  Append(out,
         {6, kSuperSpeedCompanionDescriptor, 0, 0, LowByte(per_interval), HighByte(per_interval)});
}

}  // namespace usbface
