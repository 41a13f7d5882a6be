/*
 * Answers the control requests of a HID interface by turning them into report calls on a chip
 * connection, and produces the matching descriptors. Control sorts requests by type and code;
 * GetReport and SetReport then convert between the wire form of a report and the chip's form,
 * which has an ID byte in front even for unnumbered reports. The lengths parsed once from the
 * report descriptor decide which reports can be read and how large the buffer is.
 */
#include "usbface/hid_function.h"

#include <algorithm>

#include "usbface/descriptor_bytes.h"

namespace usbface {
namespace {

constexpr uint8_t kHidClass = 0x03;
constexpr uint8_t kHidDescriptorType = 0x21;
constexpr uint8_t kReportDescriptorType = 0x22;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kGetReport = 0x01;
constexpr uint8_t kGetIdle = 0x02;
constexpr uint8_t kGetProtocol = 0x03;
constexpr uint8_t kSetReport = 0x09;
constexpr uint8_t kSetIdle = 0x0A;
constexpr uint16_t kInterruptPacketSize = 64;
constexpr uint8_t kInterruptInterval = 4;  // 2^(4-1) microframes: 1 ms

// The wValue high byte of GET_REPORT/SET_REPORT: 1 input, 2 output, 3 feature.
constexpr size_t KindSlot(uint8_t wire_type) {
  // Maps 1 to 0 and 3 to 2. A zero would wrap to a huge index, so the type has to be checked
  // first.
  return static_cast<size_t>(wire_type - 1);
}

}  // namespace

// The lengths are parsed from the member, since the parameter has been moved from by then;
// report_descriptor_ must therefore stay declared before lengths_.
HidFunction::HidFunction(std::shared_ptr<platform::HidConnection> chip,
                         std::vector<uint8_t> report_descriptor, uint8_t interface_number,
                         uint8_t endpoint_number)
    : chip_(std::move(chip)),
      report_descriptor_(std::move(report_descriptor)),
      lengths_(hid::ReportLengthsById(report_descriptor_)),
      interface_number_(interface_number),
      endpoint_number_(endpoint_number) {}

std::vector<InterfaceInfo> HidFunction::Interfaces() const {
  return {{interface_number_, kHidClass, 0, 0}};
}

std::vector<EndpointInfo> HidFunction::Endpoints(UsbSpeed) const {
  // Endpoint number 1 becomes address 0x81, bit 7 marking IN.
  return {{static_cast<uint8_t>(0x80 | endpoint_number_), EndpointType::kInterrupt,
           kInterruptPacketSize, kInterruptInterval, interface_number_}};
}

std::vector<uint8_t> HidFunction::HidDescriptor() const {
  // The host learns from the last two bytes how much report descriptor to fetch: 300 bytes are
  // 0x012C, written 2C 01.
  const size_t length = report_descriptor_.size();
  return {9,
          kHidDescriptorType,
          0x11,
          0x01,
          0,
          1,
          kReportDescriptorType,
          LowByte(length),
          HighByte(length)};
}

void HidFunction::AppendDescriptors(std::vector<uint8_t>& out, UsbSpeed speed) const {
  AppendInterface(out, Interfaces().front(), 1);
  const std::vector<uint8_t> hid = HidDescriptor();
  out.insert(out.end(), hid.begin(), hid.end());
  AppendEndpoint(out, Endpoints(speed).front(), speed);
}

ControlAnswer HidFunction::Control(const SetupPacket& setup, std::span<const uint8_t> out) {
  if (setup.request_type == kStandardInterfaceIn && setup.request == kGetDescriptor) {
    const uint8_t type = HighByte(setup.value);
    if (type == kReportDescriptorType) return ControlAnswer::Data(report_descriptor_, setup.length);
    if (type == kHidDescriptorType) return ControlAnswer::Data(HidDescriptor(), setup.length);
    return ControlAnswer::Stall();
  }
  if (setup.request_type == kClassInterfaceIn) {
    if (setup.request == kGetReport) return GetReport(setup);
    if (setup.request == kGetIdle) return ControlAnswer::Data({idle_rate_}, setup.length);
    // GET_PROTOCOL and the rest belong to boot devices, which this interface is not.
    (void)kGetProtocol;
    return ControlAnswer::Stall();
  }
  if (setup.request_type == kClassInterfaceOut) {
    if (setup.request == kSetReport) return SetReport(setup, out);
    if (setup.request == kSetIdle) {
      // One rate is kept for the whole interface, dropping the report ID in the low byte; it is
      // only handed back by GET_IDLE.
      idle_rate_ = HighByte(setup.value);
      return ControlAnswer::Done();
    }
  }
  return ControlAnswer::Stall();
}

// The chip answers a whole report; the host gets as much of it as it asked for. The length the
// host asked for goes to the chip unchanged (the bridge reads a sub-command from its high byte).
ControlAnswer HidFunction::GetReport(const SetupPacket& setup) {
  const uint8_t wire_type = HighByte(setup.value);
  const uint8_t id = LowByte(setup.value);
  // Output reports cannot be read, and this check also keeps KindSlot to 0 or 2.
  if (wire_type != 1 && wire_type != 3) return ControlAnswer::Stall();
  const auto& known = lengths_[KindSlot(wire_type)];
  const auto found = known.find(id);
  if (found == known.end() || setup.length == 0) return ControlAnswer::Stall();
  // An unnumbered report goes to the chip behind a zero ID byte, which the wire does not carry.
  const size_t skip = id == 0 ? 1 : 0;
  // For ID 0 with a length of 8 the chip gets 9 bytes and the host 8; a numbered report's length
  // is used as it is, ID byte included.
  std::vector<uint8_t> report(found->second + skip, 0);
  report[0] = id;
  const platform::Status status =
      wire_type == 1 ? chip_->GetInputReport(report.data(), report.size(), setup.length)
                     : chip_->GetFeatureReport(report.data(), report.size(), setup.length);
  if (!status.ok()) return ControlAnswer::From(status);
  report.erase(report.begin(), report.begin() + static_cast<ptrdiff_t>(skip));
  return ControlAnswer::Data(std::move(report), setup.length);
}

ControlAnswer HidFunction::SetReport(const SetupPacket& setup, std::span<const uint8_t> out) {
  const uint8_t wire_type = HighByte(setup.value);
  const uint8_t id = LowByte(setup.value);
  if ((wire_type != 2 && wire_type != 3) || out.empty()) return ControlAnswer::Stall();
  std::vector<uint8_t> report;
  // Puts back the ID byte that the wire leaves out: 8 bytes sent become 9 for the chip.
  if (id == 0) report.push_back(0);
  report.insert(report.end(), out.begin(), out.end());
  // A numbered report repeats its ID as the first data byte, which must agree with wValue; the
  // refusal of empty data above guarantees that this byte exists.
  if (id != 0 && report[0] != id) return ControlAnswer::Stall();
  const platform::Status status = wire_type == 2
                                      ? chip_->SetOutputReport(report.data(), report.size())
                                      : chip_->SetFeatureReport(report.data(), report.size());
  return ControlAnswer::From(status);
}

}  // namespace usbface
