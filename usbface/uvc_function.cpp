/*
 * Shows a capture filter to the host as a UVC video function with a control and a streaming
 * interface. AppendDescriptors describes both, and Control passes class requests on by interface
 * number: streaming requests are answered from probe_, while unit requests become QueryXu calls on
 * filter_. The order of units_ ties the two sides together, since a unit's position gives its ID
 * in the descriptors and UnitRequest turns that ID back into the position. SetFilter leaves units_
 * alone, so a new filter is asked at the nodes given at construction.
 */
#include "usbface/uvc_function.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "usbface/descriptor_bytes.h"

namespace usbface {
namespace {

constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControl = 0x01;
constexpr uint8_t kVideoStreaming = 0x02;
constexpr uint8_t kCsInterface = 0x24;

// UVC class request codes.
constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;
constexpr uint8_t kGetMin = 0x82;
constexpr uint8_t kGetMax = 0x83;
constexpr uint8_t kGetRes = 0x84;
constexpr uint8_t kGetLen = 0x85;
constexpr uint8_t kGetInfo = 0x86;
constexpr uint8_t kGetDef = 0x87;

// The streaming interface's controls.
constexpr uint8_t kProbeControl = 0x01;
constexpr uint8_t kCommitControl = 0x02;

// Every extension unit shows 32 controls (selectors 1 to 32); which of them exist is what the
// unit answers to GET_LEN and GET_INFO.
constexpr uint8_t kControlBytes = 4;

// The one frame the streaming interface offers: 640x480 YUY2 at 30 frames a second.
constexpr uint16_t kWidth = 640;
constexpr uint16_t kHeight = 480;
constexpr uint32_t kFrameBytes = uint32_t{kWidth} * kHeight * 2;
constexpr uint32_t kFrameInterval = 333333;  // 100 ns units
// 614400 bytes a frame x 8 x 30 = 147456000 bits a second, which fits in 32 bits.
constexpr uint32_t kBitRate = kFrameBytes * 8 * 30;

void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  Append(out, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void PutLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// nullopt covers both the range requests, which UnitRequest works out itself, and unknown codes,
// which it stalls.
std::optional<platform::XuRequest> ForwardedRequest(uint8_t request) {
  switch (request) {
    case kGetCur:
      return platform::XuRequest::kGetCur;
    case kSetCur:
      return platform::XuRequest::kSetCur;
    case kGetLen:
      return platform::XuRequest::kGetLen;
    case kGetInfo:
      return platform::XuRequest::kGetInfo;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::vector<FaceExtensionUnit> FindExtensionUnits(platform::CaptureFilter& filter,
                                                  const std::vector<platform::Guid>& known) {
  std::vector<FaceExtensionUnit> units;
  const std::vector<platform::TopologyNode> topology = filter.Topology();
  for (uint32_t node = 0; node < topology.size(); ++node) {
    if (topology[node] != platform::TopologyNode::kExtensionUnit) continue;
    for (const platform::Guid& guid : known) {
      // The order of known decides when a node answers to several GUIDs, and the break keeps that
      // node from being listed twice. The same GUID on two nodes gives two units.
      if (filter.ProbeUnit(node, guid).ok()) {
        units.push_back({guid, node});
        break;
      }
    }
  }
  return units;
}

// Takes two interface numbers in a row, first_interface and the one after it, so no other function
// may use either.
UvcFunction::UvcFunction(std::shared_ptr<platform::CaptureFilter> filter,
                         std::vector<FaceExtensionUnit> units, uint8_t first_interface,
                         uint8_t endpoint_number)
    : filter_(std::move(filter)),
      units_(std::move(units)),
      control_interface_(first_interface),
      streaming_interface_(static_cast<uint8_t>(first_interface + 1)),
      endpoint_number_(endpoint_number) {
  // bmHint, format 1, frame 1, the frame interval; the frame and payload sizes.
  probe_[2] = 1;
  probe_[3] = 1;
  PutLe32(&probe_[4], kFrameInterval);
  PutLe32(&probe_[18], kFrameBytes);
  PutLe32(&probe_[22], 1024);
}

std::vector<InterfaceInfo> UvcFunction::Interfaces() const {
  // AppendControlInterface takes entry 0 and AppendStreamingInterface entry 1, so this order must
  // stay.
  return {{control_interface_, kVideoClass, kVideoControl, 0},
          {streaming_interface_, kVideoClass, kVideoStreaming, 0}};
}

std::vector<EndpointInfo> UvcFunction::Endpoints(UsbSpeed speed) const {
  const uint16_t packet = speed == UsbSpeed::kSuper ? 1024 : 512;
  return {{static_cast<uint8_t>(0x80 | endpoint_number_), EndpointType::kBulk, packet, 0,
           streaming_interface_}};
}

void UvcFunction::AppendDescriptors(std::vector<uint8_t>& out, UsbSpeed speed) const {
  // The association goes first because it announces the two interfaces that follow, starting at
  // control_interface_.
  Append(out, {8, kInterfaceAssociationDescriptor, control_interface_, 2, kVideoClass, 0x03, 0, 0});
  AppendControlInterface(out);
  AppendStreamingInterface(out, speed);
}

void UvcFunction::AppendControlInterface(std::vector<uint8_t>& out) const {
  AppendInterface(out, Interfaces()[0], 0);
  // Gathered apart from out because the header that precedes the units states their total size.
  std::vector<uint8_t> units;
  // The camera terminal, with no controls of its own.
  Append(units, {18, kCsInterface, 0x02, kCameraTerminalId, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3,
                 0, 0, 0});
  // Each unit names the one before it as its source: with two units, 4 is fed by 1, 5 by 4 and the
  // output terminal by 5. Without units the camera terminal feeds the output directly.
  uint8_t source = kCameraTerminalId;
  for (size_t i = 0; i < units_.size(); ++i) {
    const auto id = static_cast<uint8_t>(kFirstExtensionUnitId + i);
    // The length is 29: 4 bytes here, 16 of GUID and the 9 after it.
    Append(units, {24 + 1 + kControlBytes, kCsInterface, 0x06, id});
    units.insert(units.end(), units_[i].guid.bytes.begin(), units_[i].guid.bytes.end());
    Append(units, {32, 1, source, kControlBytes, 0xFF, 0xFF, 0xFF, 0xFF, 0});
    source = id;
  }
  // The output terminal: a streaming terminal fed by the last unit.
  Append(units, {9, kCsInterface, 0x03, kOutputTerminalId, 0x01, 0x01, 0, source, 0});
  // Counts the class-specific header and everything in units, but not the standard interface
  // descriptor already in out. With one unit: 13 + 18 + 29 + 9 = 69.
  const size_t total = 13 + units.size();
  Append(out, {13, kCsInterface, 0x01, 0x00, 0x01, LowByte(total), HighByte(total)});
  AppendLe32(out, 48000000);
  Append(out, {1, streaming_interface_});
  out.insert(out.end(), units.begin(), units.end());
}

void UvcFunction::AppendStreamingInterface(std::vector<uint8_t>& out, UsbSpeed speed) const {
  // The streaming header and the endpoint descriptor must give the same address, so both use this
  // one record.
  const EndpointInfo endpoint = Endpoints(speed).front();
  AppendInterface(out, Interfaces()[1], 1);
  // These sizes are also the length bytes of the three descriptors, so a byte added to one must be
  // added to its constant. Their total of 71 leaves out the endpoint descriptor.
  constexpr size_t kHeader = 14, kFormat = 27, kFrame = 30;
  constexpr size_t kTotal = kHeader + kFormat + kFrame;
  Append(out, {kHeader, kCsInterface, 0x01, 1, LowByte(kTotal), HighByte(kTotal), endpoint.address,
               0, kOutputTerminalId, 0, 0, 0, 1, 0});
  // Uncompressed YUY2.
  Append(out, {kFormat, kCsInterface, 0x04, 1,    1,    'Y',  'U',  'Y',  '2',
               0x00,    0x00,         0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00,
               0x38,    0x9B,         0x71, 16,   1,    0,    0,    0,    0});
  Append(out, {kFrame, kCsInterface, 0x05, 1, 0, LowByte(kWidth), HighByte(kWidth),
               LowByte(kHeight), HighByte(kHeight)});
  AppendLe32(out, kBitRate);
  AppendLe32(out, kBitRate);
  AppendLe32(out, kFrameBytes);
  AppendLe32(out, kFrameInterval);
  Append(out, {1});
  AppendLe32(out, kFrameInterval);
  AppendEndpoint(out, endpoint, speed);
}

ControlAnswer UvcFunction::Control(const SetupPacket& setup, std::span<const uint8_t> out) {
  if (setup.Type() != 1) return ControlAnswer::Stall();
  const uint8_t interface_number = LowByte(setup.index);
  if (interface_number == streaming_interface_) return StreamingRequest(setup, out);
  if (interface_number == control_interface_) return UnitRequest(setup, out);
  return ControlAnswer::Stall();
}

ControlAnswer UvcFunction::StreamingRequest(const SetupPacket& setup,
                                            std::span<const uint8_t> out) {
  // The selector is the high byte of value: 0x0100 is probe and 0x0200 is commit. Both work on
  // probe_, so a commit overwrites what the probe left there.
  const uint8_t selector = HighByte(setup.value);
  if (selector != kProbeControl && selector != kCommitControl) return ControlAnswer::Stall();
  switch (setup.request) {
    case kSetCur:
      // The exact length keeps the copy below within both buffers.
      if (out.size() != probe_.size()) return ControlAnswer::Stall();
      // The host's choice stands, but there is only the one format and frame to choose.
      std::memcpy(probe_.data(), out.data(), probe_.size());
      // Set after the copy, which overwrites these two bytes; the others read back as the host
      // sent them.
      probe_[2] = 1;
      probe_[3] = 1;
      return ControlAnswer::Done();
    case kGetCur:
    case kGetMin:
    case kGetMax:
    case kGetDef:
      return ControlAnswer::Data({probe_.begin(), probe_.end()}, setup.length);
    case kGetLen:
      return ControlAnswer::Data({LowByte(kProbeControlLength), 0}, setup.length);
    case kGetInfo:
      return ControlAnswer::Data({0x03}, setup.length);
    default:
      return ControlAnswer::Stall();
  }
}

ControlAnswer UvcFunction::UnitRequest(const SetupPacket& setup, std::span<const uint8_t> out) {
  const uint8_t unit_id = HighByte(setup.index);
  // With two units, IDs 4 and 5 pass; the terminals 1 and 2 and the interface itself, ID 0, have
  // no controls to answer. The check also bounds the index into units_ below.
  if (unit_id < kFirstExtensionUnitId || unit_id >= kFirstExtensionUnitId + units_.size()) {
    return ControlAnswer::Stall();
  }
  const FaceExtensionUnit& unit = units_[unit_id - kFirstExtensionUnitId];
  const platform::XuControl control{unit.node, unit.guid, HighByte(setup.value)};
  if (const std::optional<platform::XuRequest> request = ForwardedRequest(setup.request)) {
    if (*request == platform::XuRequest::kSetCur) {
      std::vector<uint8_t> bytes(out.begin(), out.end());
      return ControlAnswer::From(filter_->QueryXu(control, *request, bytes));
    }
    std::vector<uint8_t> bytes(setup.length, 0);
    const platform::Status status = filter_->QueryXu(control, *request, bytes);
    if (!status.ok()) return ControlAnswer::From(status);
    return ControlAnswer::Data(std::move(bytes), setup.length);
  }
  // The range requests: the models keep no ranges, so a control ranges over all its values
  // (minimum zeros, maximum all ones, resolution one) and defaults to zeros.
  std::vector<uint8_t> length(2, 0);
  // Each range answer is as long as the control, so the filter is asked for the length first; if
  // it refuses, its status becomes the answer.
  const platform::Status status = filter_->QueryXu(control, platform::XuRequest::kGetLen, length);
  if (!status.ok()) return ControlAnswer::From(status);
  // The length is little-endian: the bytes 0x08, 0x01 mean 264.
  std::vector<uint8_t> bytes(length[0] | (length[1] << 8), 0);
  switch (setup.request) {
    case kGetMin:
    case kGetDef:
      break;
    case kGetMax:
      std::fill(bytes.begin(), bytes.end(), 0xFF);
      break;
    case kGetRes:
      // A one in the low byte: a four-byte control reads 01 00 00 00. A control of length zero has
      // no byte to set.
      if (!bytes.empty()) bytes[0] = 1;
      break;
    default:
      return ControlAnswer::Stall();
  }
  return ControlAnswer::Data(std::move(bytes), setup.length);
}

}  // namespace usbface
