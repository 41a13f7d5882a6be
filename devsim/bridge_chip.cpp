/*
 * Simulates a bridge chip at the level of its HID reports. SetOutputReport sorts a report by its
 * ID: flash data goes straight to the flash port, while command and IIC reports go to handlers
 * that change registers and pins or store a latch or a reply. GetInputReport takes the sub-command
 * from the upper part of the requested length and lets Answer build the bytes from that stored
 * state. Many reads therefore need two calls in order, one to select and one to fetch. The private
 * handlers take no lock and rely on their caller holding the mutex.
 */
#include "devsim/bridge_chip.h"

#include <algorithm>
#include <cstring>

namespace devsim {
namespace {

// These sub-commands repeat bridge/command_templates.h on purpose: the simulator keeps its own
// copy, so that it checks the host side independently.
// Sub-commands of the bridge protocol.
enum : uint8_t {
  kRegWrite = 0,
  kRegWriteAddr = 1,
  // Answered only for input requests, with the register that the last kRegWriteAddr selected; as
  // an output command it falls to the default in HandleCommand and counts as rejected.
  kRegRead = 2,
  kFlashAccessMode = 3,
  kFlashGetId = 4,
  kFlashSetLen = 5,
  kIicWrite = 6,
  kIicRead = 7,
  kGpioSet = 8,
  kGpioWrite = 9,
  kGpioRead = 10,
  kHdmiInfo = 11,
};

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The count uses the two-byte item form because 4099 does not fit in one byte. It goes low byte
// first, so 4099 (0x1003) becomes 03 10.
void AppendControl(std::vector<uint8_t>& d, uint8_t report_id, uint16_t count, uint8_t usage,
                   uint8_t main) {
  d.insert(d.end(), {0x85, report_id, 0x96, static_cast<uint8_t>(count & 0xFF),
                     static_cast<uint8_t>(count >> 8), 0x09, usage, main, 0x02});
}

}  // namespace

std::vector<uint8_t> BridgeReportDescriptor(const BridgeReportShape& shape) {
  std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,   // vendor page, application
                            0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};  // bytes 0..255
  AppendControl(d, shape.flash_id, shape.flash_count, 0x02, 0x81);
  AppendControl(d, shape.command_id, shape.command_count, 0x03, 0x81);
  AppendControl(d, shape.iic_id, shape.iic_count, 0x04, 0x81);
  const uint8_t ids[3] = {shape.flash_id, shape.command_id, shape.iic_id};
  const uint16_t counts[3] = {shape.flash_count, shape.command_count, shape.iic_count};
  // Outputs reuse the input IDs and counts in the order flash, command, IIC, with usages 5, 6 and
  // 7. With output_controls at 2 the IIC one is left out, and SetOutputReport then rejects IIC
  // reports.
  for (int i = 0; i < shape.output_controls && i < 3; ++i) {
    AppendControl(d, ids[i], counts[i], static_cast<uint8_t>(0x05 + i), 0x91);
  }
  d.push_back(0xC0);
  return d;
}

BridgeChip::BridgeChip(platform::HidAttributes attributes, BridgeReportShape shape)
    : attributes_(attributes), shape_(shape) {
  hdmi_info_ = {0x00, 0x1F, 0xA0, 0x01, 0x80, 0x07, 0x38, 0x04, 0x3C, 0x00, 0x01, 0x02,
                0x00, 0x00, 0x98, 0x08, 0x65, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00};
}

std::vector<uint8_t> BridgeChip::ReportDescriptor() const {
  return BridgeReportDescriptor(shape_);
}

void BridgeChip::SetFlash(std::shared_ptr<FlashPort> flash) {
  std::lock_guard lock(mutex_);
  flash_ = std::move(flash);
}

uint32_t BridgeChip::Register(uint32_t address) const {
  std::lock_guard lock(mutex_);
  auto it = registers_.find(address);
  return it == registers_.end() ? 0 : it->second;
}

void BridgeChip::SetRegister(uint32_t address, uint32_t value) {
  std::lock_guard lock(mutex_);
  registers_[address] = value;
}

BridgeChip::GpioPin BridgeChip::Gpio(uint8_t pin) const {
  std::lock_guard lock(mutex_);
  return pin < gpio_.size() ? gpio_[pin] : GpioPin{};
}

// Writes the same level field as the host's kGpioWrite, whatever the pin's direction, so the last
// writer wins.
void BridgeChip::SetGpioInput(uint8_t pin, uint8_t level) {
  std::lock_guard lock(mutex_);
  if (pin < gpio_.size()) gpio_[pin].level = level;
}

void BridgeChip::SetHdmiInfo(const std::array<uint8_t, 24>& info) {
  std::lock_guard lock(mutex_);
  hdmi_info_ = info;
}

int BridgeChip::RejectedCommands() const {
  std::lock_guard lock(mutex_);
  return rejected_;
}

// The length byte counts what follows the report ID, so a register write carries 10: the length
// byte itself, the sub-command, four address bytes and four value bytes. Padding behind that is
// accepted.
bool BridgeChip::CheckLengthByte(const uint8_t* report, size_t length, uint8_t expected) {
  if (length > 1 && report[1] == expected && size_t{expected} + 1 <= length) return true;
  ++rejected_;
  return false;
}

bool BridgeChip::SetOutputReport(const uint8_t* report, size_t length) {
  if (length == 0) return false;
  std::lock_guard lock(mutex_);
  if (report[0] == shape_.flash_id) {
    if (length != size_t{shape_.flash_count} + 1 || !flash_) return false;
    // Skips the ID and three more bytes, so the default 4100-byte report hands over 4096. The port
    // runs under the mutex and must not call back into methods that lock it.
    return flash_->WriteData(report + 4, length - 4);
  }
  if (report[0] == shape_.command_id && length == size_t{shape_.command_count} + 1) {
    return HandleCommand(report, length);
  }
  if (report[0] == shape_.iic_id && length == size_t{shape_.iic_count} + 1 &&
      shape_.output_controls >= 3) {
    return HandleIic(report, length);
  }
  ++rejected_;
  return false;
}

bool BridgeChip::HandleCommand(const uint8_t* report, size_t length) {
  const uint8_t* p = report + 3;
  switch (report[2]) {
    case kRegWrite:
      if (!CheckLengthByte(report, length, 10)) return false;
      registers_[Le32(p)] = Le32(p + 4);
      return true;
    case kRegWriteAddr:
      if (!CheckLengthByte(report, length, 6)) return false;
      latched_address_ = Le32(p);
      return true;
    case kFlashAccessMode:
      // The length is checked first, so a malformed report counts as rejected even without a
      // flash; a missing flash alone fails uncounted.
      if (!CheckLengthByte(report, length, 7) || !flash_) return false;
      flash_->SetAccessMode(p[0], Le32(p + 1));
      return true;
    case kFlashSetLen:
      if (!CheckLengthByte(report, length, 6) || !flash_) return false;
      flash_->SetLength(Le32(p));
      return true;
    case kGpioSet:
    case kGpioWrite:
      if (!CheckLengthByte(report, length, 4) || p[0] >= gpio_.size()) return false;
      (report[2] == kGpioSet ? gpio_[p[0]].direction : gpio_[p[0]].level) = p[1];
      return true;
    case kGpioRead:
      if (!CheckLengthByte(report, length, 3) || p[0] >= gpio_.size()) return false;
      latched_pin_ = p[0];
      return true;
    default:
      ++rejected_;
      return false;
  }
}

bool BridgeChip::HandleIic(const uint8_t* report, size_t length) {
  const uint8_t device = report[3];
  const uint8_t n = report[4];
  const uint8_t* data = report + 5;
  IicDevice* target = iic_.At(device);
  if (report[2] == kIicWrite) {
    if (!CheckLengthByte(report, length, static_cast<uint8_t>(4 + n))) return false;
    const bool ack = target != nullptr && target->Write(data, n);
    // A missing or refusing device still makes the report succeed; the host learns of it from the
    // NAK it fetches afterwards.
    iic_write_reply_ = {ack ? kIicAck : kIicNak};
    return true;
  }
  if (report[2] == kIicRead) {
    if (!CheckLengthByte(report, length, static_cast<uint8_t>(5 + n))) return false;
    // The read count sits behind the n bytes passed along. With n = 1 and c = 2 the length byte is
    // 6 and the reply has 3 bytes, status first.
    const uint8_t c = data[n];
    iic_read_reply_.assign(size_t{c} + 1, 0);
    const bool ack = target != nullptr && target->Read(data, n, iic_read_reply_.data() + 1, c);
    // Keeps whatever a failed Read left in the reply from reaching the host.
    if (!ack) std::fill(iic_read_reply_.begin(), iic_read_reply_.end(), uint8_t{0});
    iic_read_reply_[0] = ack ? kIicAck : kIicNak;
    return true;
  }
  ++rejected_;
  return false;
}

std::vector<uint8_t> BridgeChip::Answer(uint8_t report_id, uint32_t sub_command) {
  if (report_id == shape_.command_id) {
    switch (sub_command) {
      case kRegRead: {
        auto it = registers_.find(latched_address_);
        const uint32_t v = it == registers_.end() ? 0 : it->second;
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
      }
      case kFlashGetId: {
        const uint16_t id = flash_ ? flash_->ChipIndex() : 0xFFFF;
        return {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
      }
      case kGpioRead:
        return {gpio_[latched_pin_].level};
      default:
        return {};
    }
  }
  if (report_id == shape_.iic_id) {
    // Empty until the first IIC write, and an empty answer makes GetInputReport fail.
    if (sub_command == kIicWrite) return iic_write_reply_;
    if (sub_command == kIicRead) return iic_read_reply_;
    if (sub_command == kHdmiInfo) return {hdmi_info_.begin(), hdmi_info_.end()};
  }
  return {};
}

bool BridgeChip::GetInputReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) {
  if (buffer == nullptr || buffer_size == 0) return false;
  std::lock_guard lock(mutex_);
  const uint8_t report_id = buffer[0];
  if (report_id == shape_.flash_id) {
    if (requested_length != uint32_t{shape_.flash_count} + 1 || !flash_) return false;
    std::memset(buffer, 0, buffer_size);
    return flash_->ReadData(buffer, std::min<size_t>(buffer_size, shape_.flash_count + 1u));
  }
  const uint16_t count = report_id == shape_.command_id ? shape_.command_count
                         : report_id == shape_.iic_id   ? shape_.iic_count
                                                        : 0;
  // The low byte must match count + 1 and the rest is the sub-command: with the default counts a
  // register read asks for 0x0220 and an IIC read for 0x07C0.
  if (count == 0 || (requested_length & 0xFF) != ((count + 1u) & 0xFF)) return false;
  std::vector<uint8_t> answer = Answer(report_id, requested_length >> 8);
  if (answer.empty()) return false;
  std::memset(buffer, 0, buffer_size);
  // The answer starts at byte 0, replacing the report ID, and is cut to fit a smaller buffer.
  std::memcpy(buffer, answer.data(), std::min(answer.size(), buffer_size));
  return true;
}

}  // namespace devsim
