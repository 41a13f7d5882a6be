#pragma once

// USB control transfers as the Linux usbmon interface shows them (the 64-byte header of link
// type 220): a submission event ('S') with the setup packet and the data sent, and a
// completion event ('C') with the status and the data received.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/video_backend.h"

namespace record {

struct UsbSetup {
  uint8_t request_type = 0;  // bmRequestType
  uint8_t request = 0;       // bRequest
  uint16_t value = 0;        // wValue
  uint16_t index = 0;        // wIndex
  uint16_t length = 0;       // wLength
  bool DeviceToHost() const { return (request_type & 0x80) != 0; }
  bool IsClassRequest() const { return (request_type & 0x60) == 0x20; }
  friend bool operator==(const UsbSetup&, const UsbSetup&) = default;
};

// Where a transfer goes: the bus, the device's address on it.
struct UsbDeviceAddress {
  uint16_t bus = 0;
  uint8_t device = 0;
  friend bool operator==(const UsbDeviceAddress&, const UsbDeviceAddress&) = default;
};

enum class UsbEventType : uint8_t { kSubmit = 'S', kComplete = 'C' };

struct UsbEvent {
  uint64_t urb_id = 0;
  UsbEventType type = UsbEventType::kSubmit;
  UsbDeviceAddress address;
  bool device_to_host = false;
  std::optional<UsbSetup> setup;  // submissions of control transfers
  uint64_t time_us = 0;
  int32_t status = 0;       // submissions: -EINPROGRESS; completions: 0 or a negative errno
  uint32_t urb_length = 0;  // submissions: the transfer buffer's length; completions: actual
  std::vector<uint8_t> data;
};

inline constexpr size_t kUsbHeaderSize = 64;
inline constexpr uint8_t kUsbTransferControl = 2;

// The packet of one event: header, then the data.
std::vector<uint8_t> EncodeUsbEvent(const UsbEvent& event);
// The event of one packet; nullopt with `error` when it is not a control transfer event of
// the 64-byte header form, or its lengths do not agree with the packet.
std::optional<UsbEvent> DecodeUsbEvent(std::span<const uint8_t> packet, std::string& error);

// The setup packets our recordings use.
UsbSetup HidGetReportSetup(uint8_t report_type, uint8_t report_id, uint8_t interface,
                           uint32_t length);
UsbSetup HidSetReportSetup(uint8_t report_type, uint8_t report_id, uint8_t interface,
                           size_t length);
// A UVC class request to control `selector` of unit `unit` of video control `interface`.
UsbSetup UvcSetup(uint8_t request, uint8_t selector, uint8_t unit, uint8_t interface,
                  size_t length);
UsbSetup GetDescriptorSetup(uint8_t type, uint8_t index, uint16_t language, size_t length);

// HID report types in wValue's high byte.
inline constexpr uint8_t kHidReportInput = 1;
inline constexpr uint8_t kHidReportOutput = 2;
inline constexpr uint8_t kHidReportFeature = 3;
inline constexpr uint8_t kHidGetReport = 0x01;
inline constexpr uint8_t kHidSetReport = 0x09;
inline constexpr uint8_t kGetDescriptor = 0x06;
inline constexpr uint8_t kUvcSetCur = 0x01;
inline constexpr uint8_t kUvcGetCur = 0x81;
inline constexpr uint8_t kUvcGetLen = 0x85;
inline constexpr uint8_t kUvcGetInfo = 0x86;

// The UVC request code of an extension-unit query.
uint8_t UvcRequestCode(platform::XuRequest request);

}  // namespace record
