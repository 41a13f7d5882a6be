/*
 * Turns session events into block payloads and back, and words them for messages. One set of
 * templates walks the fields for both directions: with Writing each Field call puts a value out,
 * with Reading the same call overwrites it from the payload. The payload has no tags or field
 * names, so the order of the calls is the format. DecodeEvent lets the walk run to its end and
 * only then checks for short data, leftover bytes and an unknown kind.
 */
#include "record/session_events.h"

#include "record/byte_io.h"

namespace record {
namespace {

// Writes or reads the same fields in the same order, so that the two directions cannot differ.
class Writing {
 public:
  // Takes a non-const reference although it only reads, so that the templates compile unchanged
  // for both archives.
  void Field(uint8_t& v) { out.U8(v); }
  void Field(uint16_t& v) { out.U16(v); }
  void Field(uint32_t& v) { out.U32(v); }
  void Field(bool& v) { out.U8(v ? 1 : 0); }
  void Field(std::string& v) { out.Text(v); }
  void Field(std::vector<uint8_t>& v) { out.Blob(v); }
  // The count of a list; reading checks it against what is left.
  void Count(size_t& n) { out.U32(static_cast<uint32_t>(n)); }
  ByteWriter out;
};

class Reading {
 public:
  explicit Reading(std::span<const uint8_t> data) : in(data) {}
  void Field(uint8_t& v) { v = in.U8(); }
  void Field(uint16_t& v) { v = in.U16(); }
  void Field(uint32_t& v) { v = in.U32(); }
  // A byte other than 0 reads as true, while Writing puts out only 0 or 1.
  void Field(bool& v) { v = in.U8() != 0; }
  void Field(std::string& v) { v = in.Text(); }
  void Field(std::vector<uint8_t>& v) { v = in.Blob(); }
  void Count(size_t& n) {
    n = in.U32();
    // Every entry takes at least one byte: a count beyond what is left is corrupt.
    if (n > in.Left()) {
      // Asks for one byte more than there is, which leaves the reader failed for DecodeEvent's
      // ok() check. The count becomes 0 so that ListFields allocates nothing for it.
      in.Skip(in.Left() + 1);
      n = 0;
    }
  }
  ByteReader in;
};

template <typename Archive>
void StatusFields(Archive& a, platform::Status& status) {
  // The locals are filled from the status first, which is what Writing puts out. Reading replaces
  // them, and the status is then rebuilt from them in both directions.
  bool ok = status.ok();
  uint8_t cause = static_cast<uint8_t>(status.cause());
  // A negative code survives the trip through the unsigned field: -5 is stored as 0xFFFFFFFB and
  // is cast back to -5.
  auto system_error = static_cast<uint32_t>(status.error().system_error);
  a.Field(ok);
  a.Field(cause);
  a.Field(system_error);
  if (ok) {
    status = platform::Status();
  } else if (cause <= static_cast<uint8_t>(platform::ErrorCause::kInvalidRequest)) {
    status = platform::Status::Failure(static_cast<platform::ErrorCause>(cause),
                                       static_cast<int>(system_error));
  } else {
    // A cause above the accepted range is not cast to the enum. It becomes kRefused, and the
    // stored system error is not passed on.
    status = platform::Status::Failure(platform::ErrorCause::kRefused);
  }
}

template <typename Archive, typename T, typename Each>
void ListFields(Archive& a, std::vector<T>& list, Each each) {
  // When writing, n is the real size and the resize changes nothing. When reading, the list starts
  // empty, n comes from the payload, and the resize creates the entries that the loop then fills.
  size_t n = list.size();
  a.Count(n);
  // Count has limited n to the bytes left in the payload, so a corrupt count such as 0xFFFFFFFF
  // cannot ask for billions of entries.
  list.resize(n);
  for (T& entry : list) each(entry);
}

template <typename Archive>
void ListsFields(Archive& a, SessionEvent& e) {
  ListFields(a, e.hid_list, [&](platform::HidInterfaceInfo& h) {
    a.Field(h.path);
    a.Field(h.vendor_id);
    a.Field(h.product_id);
  });
  ListFields(a, e.video_list, [&](platform::VideoDeviceEntry& v) {
    a.Field(v.friendly_name);
    a.Field(v.device_path);
  });
  ListFields(a, e.usb_list, [&](platform::UsbDeviceInfo& u) {
    a.Field(u.name);
    a.Field(u.syspath);
    a.Field(u.busnum);
    a.Field(u.devpath);
    a.Field(u.maxchild);
    a.Field(u.device_class);
    a.Field(u.vendor_id);
    a.Field(u.product_id);
    a.Field(u.speed);
  });
  ListFields(a, e.cells, [&](std::pair<std::string, uint32_t>& c) {
    a.Field(c.first);
    a.Field(c.second);
  });
}

// Every event carries every field: events are few and small next to the transfers.
template <typename Archive>
void EventFields(Archive& a, SessionEvent& e) {
  // Passed as a plain number because the archives have no Field for enums. After reading it may be
  // a value without an enumerator, which KnownKind sorts out later.
  auto kind = static_cast<uint16_t>(e.kind);
  a.Field(kind);
  e.kind = static_cast<EventKind>(kind);
  // Moving, adding or removing a field from here on changes how existing recordings are read,
  // since nothing in the payload marks where a field starts.
  a.Field(e.handle);
  a.Field(e.number);
  a.Field(e.text);
  a.Field(e.present);
  StatusFields(a, e.status);
  a.Field(e.bytes);
  a.Field(e.answer);
  a.Field(e.units);
  a.Field(e.usb.address.bus);
  a.Field(e.usb.address.device);
  a.Field(e.usb.interface);
  a.Field(e.attributes.vendor_id);
  a.Field(e.attributes.product_id);
  a.Field(e.attributes.version_number);
  ListsFields(a, e);
}

bool KnownKind(EventKind kind) {
  const auto value = static_cast<uint16_t>(kind);
  // A range test, so the kinds must stay without gaps from kSessionInfo (1) to kBackends (14). A
  // kind added after the last one needs the upper bound moved, or DecodeEvent rejects it.
  return value >= static_cast<uint16_t>(EventKind::kSessionInfo) &&
         value <= static_cast<uint16_t>(EventKind::kBackends);
}

}  // namespace

std::vector<uint8_t> EncodeEvent(const SessionEvent& event) {
  Writing writing;
  // The templates need an event they may write to, and StatusFields does assign to it.
  SessionEvent copy = event;
  EventFields(writing, copy);
  return writing.out.Take();
}

std::optional<SessionEvent> DecodeEvent(std::span<const uint8_t> payload, std::string& error) {
  Reading reading(payload);
  SessionEvent event;
  EventFields(reading, event);
  const std::span<const uint8_t> rest = reading.in.Raw(reading.in.Left());
  // Blocks are padded to a multiple of four bytes, so at most three can follow the event: one of
  // 45 bytes is padded to 48 and leaves three zeros. Four or more, or a nonzero one, mean that the
  // payload does not fit these fields.
  bool padding_only = rest.size() < 4;
  for (const uint8_t byte : rest) padding_only = padding_only && byte == 0;
  // Tested before the kind, because a payload that is cut short may not have delivered a real
  // kind.
  if (!reading.in.ok() || !padding_only) {
    error = "a recorded event that is cut short or has trailing bytes";
    return std::nullopt;
  }
  if (!KnownKind(event.kind)) {
    error = "a recorded event of unknown kind " + std::to_string(static_cast<int>(event.kind));
    return std::nullopt;
  }
  return event;
}

std::string DescribeEventRequest(const SessionEvent& event) {
  // The phrases are written to follow "the program asked for" and "the recording has" in the
  // replayer's message.
  switch (event.kind) {
    case EventKind::kSessionInfo:
      return "the start of the session";
    case EventKind::kHidList:
      return "the list of HID interfaces";
    case EventKind::kHidOpen:
      return "opening " + event.text;
    case EventKind::kHidAttributes:
      return "the attributes of HID connection " + std::to_string(event.handle);
    case EventKind::kHidDescriptor:
      return "the report descriptor of HID connection " + std::to_string(event.handle);
    case EventKind::kVideoList:
      return "the list of capture filters";
    case EventKind::kVideoBind:
      return "binding the capture filter " + event.text;
    case EventKind::kTopology:
      return "the topology of capture filter " + std::to_string(event.handle);
    case EventKind::kProbeUnit:
      return "probing node " + std::to_string(event.number) + " of capture filter " +
             std::to_string(event.handle);
    case EventKind::kVendorProperty:
      return "a vendor property call of " + std::to_string(event.bytes.size()) +
             " bytes on capture filter " + std::to_string(event.handle);
    case EventKind::kUsbList:
      return "the list of USB devices";
    case EventKind::kSimCells:
      return "the simulated device's values";
    case EventKind::kTransferError:
      return "the error of a transfer";
    case EventKind::kBackends:
      return "the session's devices";
  }
  // Reached only by a kind without an enumerator, as the switch names them all.
  return "an unknown request";
}

}  // namespace record
