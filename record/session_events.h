#pragma once

// What a recording keeps besides the USB transfers: the program's questions to the system
// (which devices there are, opening one, its attributes and report descriptor, the capture
// filters and their topology), the vendor property calls that have no USB form, and the exact
// error of a failed transfer. Each is one custom block of the pcapng file, in the order the
// program made them, so that a replay answers them as the system did.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_error.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"
#include "platform/video_backend.h"
#include "record/usb_packet.h"

namespace record {

enum class EventKind : uint16_t {
  kSessionInfo = 1,      // text: the program; number: 1 when the device was simulated
  kHidList = 2,          // present, hid_list
  kHidOpen = 3,          // text: path; number: options; present; bytes: the error; handle; usb
  kHidAttributes = 4,    // handle; present, attributes
  kHidDescriptor = 5,    // handle; present, bytes
  kVideoList = 6,        // number: category; video_list
  kVideoBind = 7,        // number: category; text: key; present; handle; usb; units
  kTopology = 8,         // handle; units: the node kinds
  kProbeUnit = 9,        // handle; number: node; bytes: the GUID; status
  kVendorProperty = 10,  // handle; bytes: the block sent; answer: the block after; status
  kUsbList = 11,         // present, usb_list
  kSimCells = 12,        // cells: the simulated device's values as the program read them
  kTransferError = 13,   // number: the transfer's URB id; status
  kBackends = 14,        // units: whether the session had HID, video and USB tree backends
};

// Where the transfers of an opened HID interface or a bound capture filter go.
struct UsbTarget {
  UsbDeviceAddress address;
  uint8_t interface = 0;
  friend bool operator==(const UsbTarget&, const UsbTarget&) = default;
};

struct SessionEvent {
  EventKind kind = EventKind::kSessionInfo;
  uint32_t handle = 0;  // the connection or filter, numbered from 1 in the order opened
  uint32_t number = 0;
  std::string text;
  bool present = false;
  platform::Status status;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> answer;
  std::vector<uint8_t> units;
  UsbTarget usb;
  platform::HidAttributes attributes;
  std::vector<platform::HidInterfaceInfo> hid_list;
  std::vector<platform::VideoDeviceEntry> video_list;
  std::vector<platform::UsbDeviceInfo> usb_list;
  std::vector<std::pair<std::string, uint32_t>> cells;
};

// The payload of the event's custom block.
std::vector<uint8_t> EncodeEvent(const SessionEvent& event);
// The event of a custom block's payload; nullopt with `error` when it is cut short or of an
// unknown kind. Zero bytes after the event (the block's padding) are allowed.
std::optional<SessionEvent> DecodeEvent(std::span<const uint8_t> payload, std::string& error);

// A few words for an event as a request of the program ("open /dev/hidraw0").
std::string DescribeEventRequest(const SessionEvent& event);

}  // namespace record
