/*
 * Builds the USB descriptors of a simulated video device: a device descriptor followed by one
 * complete configuration. The parts are built from the inside out, because the VideoControl header
 * and the configuration descriptor each state a total length that covers what comes after them.
 * Extension units are numbered as in XuVideoDevice::UnitId, so a host that parses these bytes
 * finds the unit under the id that UvcQuery accepts.
 */
#include <initializer_list>

#include "devsim/xu_video_device.h"

namespace devsim {
namespace {

constexpr uint8_t kCsInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kFirstXuUnitId = 4;
constexpr uint8_t kProcessingUnitId = 2;
constexpr uint8_t kOutputTerminalId = 3;

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

uint8_t Low(size_t value) {
  return static_cast<uint8_t>(value);
}
uint8_t High(size_t value) {
  return static_cast<uint8_t>(value >> 8);
}

void AppendExtensionUnit(std::vector<uint8_t>& out, uint8_t unit_id, uint8_t source_id,
                         const platform::Guid& guid) {
  // The leading length must equal the bytes appended: 4 here, 16 of the GUID and 7 below make 27.
  // Parsers step from one descriptor to the next by it.
  Append(out, {27, kCsInterface, 0x06, unit_id});
  out.insert(out.end(), guid.bytes.begin(), guid.bytes.end());
  // bNumControls, bNrInPins, baSourceID, bControlSize, bmControls, iExtension.
  Append(out, {16, 1, source_id, 2, 0xFF, 0xFF, 0});
}

// The class-specific VideoControl descriptors: header, camera terminal, processing unit, the
// extension units in a chain, output terminal.
std::vector<uint8_t> VideoControlDescriptors(const XuVideoConfig& config) {
  std::vector<uint8_t> units;
  Append(units, {18, kCsInterface, 0x02, 1, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0});
  Append(units, {11, kCsInterface, 0x05, kProcessingUnitId, 1, 0, 0, 2, 0x00, 0x00, 0});
  uint8_t source = kProcessingUnitId;
  // The inclusive bound adds the device's own unit after the foreign ones. With two foreign units,
  // ids 4 and 5 are foreign and 6 is its own; their sources are 2, 4 and 5, and the output
  // terminal is fed by 6.
  for (uint32_t i = 0; i <= config.foreign_units_before; ++i) {
    const uint8_t unit_id = static_cast<uint8_t>(kFirstXuUnitId + i);
    const bool own = i == config.foreign_units_before;
    AppendExtensionUnit(units, unit_id, source, own ? XuUnitGuid(config.unit) : ForeignXuGuid());
    source = unit_id;
  }
  Append(units, {9, kCsInterface, 0x03, kOutputTerminalId, 0x01, 0x01, 0, source, 0});
  // Counts the 13-byte header itself. Without foreign units this is 13 + 18 + 11 + 27 + 9 = 78.
  const size_t total = 13 + units.size();
  std::vector<uint8_t> out;
  Append(out, {13, kCsInterface, 0x01, 0x00, 0x01, Low(total), High(total), 0x00, 0x6C, 0xDC, 0x02,
               1, 1});
  out.insert(out.end(), units.begin(), units.end());
  return out;
}

}  // namespace

std::vector<uint8_t> XuVideoUsbDescriptors(const XuVideoConfig& config, uint16_t vendor_id,
                                           uint16_t product_id) {
  std::vector<uint8_t> body;
  // Interface association: interfaces 0 and 1 form the video function.
  Append(body, {8, 0x0B, 0, 2, kVideoClass, 0x03, 0, 2});
  Append(body, {9, 0x04, 0, 0, 0, kVideoClass, 0x01, 0, 0});
  const std::vector<uint8_t> control = VideoControlDescriptors(config);
  body.insert(body.end(), control.begin(), control.end());
  Append(body, {9, 0x04, 1, 0, 1, kVideoClass, 0x02, 0, 0});
  Append(body, {14, kCsInterface, 0x01, 0, 14, 0, 0x81, 0, kOutputTerminalId, 0, 0, 0, 1, 0});
  Append(body, {7, 0x05, 0x81, 0x02, 0x00, 0x02, 0});

  // Includes the 9-byte configuration descriptor but not the device descriptor: 134 without
  // foreign units, and 27 more for each one.
  const size_t total = 9 + body.size();
  std::vector<uint8_t> out;
  // Class bytes 0xEF, 0x02, 0x01 announce that the configuration uses an interface association, as
  // the body does.
  Append(out, {18, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 64, Low(vendor_id), High(vendor_id),
               Low(product_id), High(product_id), 0x00, 0x01, 1, 2, 0, 1});
  Append(out, {9, 0x02, Low(total), High(total), 2, 1, 0, 0x80, 250});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace devsim
