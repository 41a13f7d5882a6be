/*
 * Converts control transfer events to and from usbmon packets and builds the setup packets for
 * HID, UVC and descriptor requests. The encoder and the decoder list the header fields in the same
 * order and must be changed together. The decoder reads the whole header first, then accepts the
 * packet only if its type, endpoint, lengths and time stamp hold together.
 */
#include "record/usb_packet.h"

#include <algorithm>

#include "record/byte_io.h"

namespace record {
namespace {

// Stands in the setup flag when an event has no setup packet; a flag of 0 means that the setup
// bytes count.
constexpr int8_t kNoSetup = '-';
constexpr uint32_t kUrbDirIn = 0x200;
constexpr uint16_t kMaxLength = 0xFFFF;

uint16_t Clamp16(size_t value) {
  // wLength has 16 bits. A plain cast would turn 70000 into 4464; this gives 65535.
  return static_cast<uint16_t>(std::min<size_t>(value, kMaxLength));
}

void WriteSetup(ByteWriter& out, const std::optional<UsbSetup>& setup) {
  // A missing setup is written as eight zero bytes, so that the header keeps its fixed size.
  const UsbSetup s = setup.value_or(UsbSetup{});
  out.U8(s.request_type);
  out.U8(s.request);
  out.U16(s.value);
  out.U16(s.index);
  out.U16(s.length);
}

UsbSetup ReadSetup(ByteReader& in) {
  UsbSetup s;
  s.request_type = in.U8();
  s.request = in.U8();
  s.value = in.U16();
  s.index = in.U16();
  s.length = in.U16();
  return s;
}

// The data flag: 0 when data follows, else which way the data would have gone.
uint8_t DataFlag(const UsbEvent& event) {
  if (!event.data.empty()) return 0;
  return event.device_to_host ? '<' : '>';
}

}  // namespace

std::vector<uint8_t> EncodeUsbEvent(const UsbEvent& event) {
  ByteWriter out;
  out.U64(event.urb_id);
  out.U8(static_cast<uint8_t>(event.type));
  out.U8(kUsbTransferControl);
  out.U8(event.device_to_host ? 0x80 : 0x00);  // endpoint 0
  out.U8(event.address.device);
  out.U16(event.address.bus);
  out.U8(event.setup ? 0 : static_cast<uint8_t>(kNoSetup));
  out.U8(DataFlag(event));
  // The time is split into whole seconds and the remainder: 2500000 becomes 2 and 500000.
  out.U64(event.time_us / 1000000);
  out.I32(static_cast<int32_t>(event.time_us % 1000000));
  out.I32(event.status);
  out.U32(event.urb_length);
  // The bytes that follow in this packet, which can differ from urb_length: submitting a 64-byte
  // read has a urb_length of 64 and no data.
  out.U32(static_cast<uint32_t>(event.data.size()));
  WriteSetup(out, event.setup);
  out.I32(0);  // interval
  out.I32(0);  // start frame
  out.U32(event.device_to_host ? kUrbDirIn : 0);
  out.U32(0);  // isochronous descriptors
  out.Raw(event.data);
  return out.Take();
}

std::optional<UsbEvent> DecodeUsbEvent(std::span<const uint8_t> packet, std::string& error) {
  ByteReader in(packet);
  UsbEvent event;
  event.urb_id = in.U64();
  const uint8_t type = in.U8();
  const uint8_t transfer = in.U8();
  const uint8_t endpoint = in.U8();
  event.address.device = in.U8();
  event.address.bus = in.U16();
  const uint8_t setup_flag = in.U8();
  in.U8();  // data flag
  const uint64_t seconds = in.U64();
  const uint32_t micros = in.U32();
  event.status = in.I32();
  event.urb_length = in.U32();
  const uint32_t data_length = in.U32();
  const UsbSetup setup = ReadSetup(in);
  // Passes over the interval, start frame, transfer flags and descriptor count, four bytes each.
  in.Skip(16);
  // Comes first, since the later tests look at values that a short packet may not have supplied.
  // The first test that fails chooses the message.
  if (!in.ok()) {
    error = "a USB packet shorter than its header";
  } else if (type != 'S' && type != 'C') {
    error = "a USB event that is neither a submission nor a completion";
  } else if (transfer != kUsbTransferControl || (endpoint & 0x7F) != 0) {
    error = "a USB packet that is no control transfer";
  } else if (data_length != in.Left()) {
    // An exact match is required, so a packet that was captured only in part is rejected too.
    error = "a USB packet whose data length differs from its size";
  } else if (micros >= 1000000) {
    // The field is read as unsigned, so a negative count such as -1 becomes 4294967295 and fails
    // here as well.
    error = "a USB packet with an invalid time stamp";
  }
  // This looks at the caller's string, so error must be empty on entry; text left from an earlier
  // call would reject a good packet.
  if (!error.empty()) return std::nullopt;
  event.type = static_cast<UsbEventType>(type);
  event.device_to_host = (endpoint & 0x80) != 0;
  // A completion's setup bytes are ignored, whatever its flag says.
  if (setup_flag == 0 && event.type == UsbEventType::kSubmit) event.setup = setup;
  event.time_us = seconds * 1000000 + micros;
  const std::span<const uint8_t> data = in.Raw(data_length);
  event.data.assign(data.begin(), data.end());
  return event;
}

UsbSetup HidGetReportSetup(uint8_t report_type, uint8_t report_id, uint8_t interface,
                           uint32_t length) {
  // The report type goes in the high byte of wValue and the ID in the low byte: feature report 5
  // gives 0x0305.
  return {0xA1, kHidGetReport, static_cast<uint16_t>(report_type << 8 | report_id), interface,
          Clamp16(length)};
}

UsbSetup HidSetReportSetup(uint8_t report_type, uint8_t report_id, uint8_t interface,
                           size_t length) {
  return {0x21, kHidSetReport, static_cast<uint16_t>(report_type << 8 | report_id), interface,
          Clamp16(length)};
}

UsbSetup UvcSetup(uint8_t request, uint8_t selector, uint8_t unit, uint8_t interface,
                  size_t length) {
  // Setting is the only UVC request here that sends data to the device; the others set the
  // direction bit 0x80.
  const uint8_t type = request == kUvcSetCur ? 0x21 : 0xA1;
  // Selector 2 of unit 3 on interface 1 gives wValue 0x0200 and wIndex 0x0301.
  return {type, request, static_cast<uint16_t>(selector << 8),
          static_cast<uint16_t>(unit << 8 | interface), Clamp16(length)};
}

UsbSetup GetDescriptorSetup(uint8_t type, uint8_t index, uint16_t language, size_t length) {
  return {0x80, kGetDescriptor, static_cast<uint16_t>(type << 8 | index), language,
          Clamp16(length)};
}

uint8_t UvcRequestCode(platform::XuRequest request) {
  switch (request) {
    case platform::XuRequest::kGetCur:
      return kUvcGetCur;
    case platform::XuRequest::kSetCur:
      return kUvcSetCur;
    case platform::XuRequest::kGetLen:
      return kUvcGetLen;
    case platform::XuRequest::kGetInfo:
      return kUvcGetInfo;
  }
  return kUvcGetCur;
}

}  // namespace record
