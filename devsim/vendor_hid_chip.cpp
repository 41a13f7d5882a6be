/*
 * Emulates a capture chip that a host drives through HID feature reports. Register and legacy I2C
 * operations take two steps: HandleCommand stores a command, then a data report either brings the
 * bytes to write (HandleData) or fetches the result (Answer), which uses the command up. An
 * extended report carries an I2C transfer whole; HandleExtended runs it at once and keeps a read's
 * result for the next get. SetFeatureReport and GetFeatureReport hold mutex_ for the whole
 * operation, and the private helpers rely on that.
 */
#include "devsim/vendor_hid_chip.h"

#include <algorithm>

namespace devsim {
namespace {

constexpr size_t kCommandReportLength = 5;
// One report id byte plus 40 payload bytes, for the data and the extended report alike.
constexpr size_t kDataReportLength = 41;

uint16_t Le16(uint8_t low, uint8_t high) {
  return static_cast<uint16_t>(low | high << 8);
}

// The count leaves out the id byte: a count of 4 describes a report of 5 bytes as SetFeatureReport
// receives it. Logical Maximum needs the two-byte item 0x26, because a one-byte 0xFF would be read
// as -1.
void AppendFeatureReport(std::vector<uint8_t>& d, uint8_t id, uint8_t usage, uint8_t count) {
  const uint8_t items[] = {0x85, id,           // Report ID
                           0x09, usage,        // Usage
                           0x15, 0x00,         // Logical Minimum 0
                           0x26, 0xFF,  0x00,  // Logical Maximum 255
                           0x75, 0x08,         // Report Size 8
                           0x95, count,        // Report Count
                           0xB1, 0x02};        // Feature (Data, Var, Abs)
  d.insert(d.end(), std::begin(items), std::end(items));
}

}  // namespace

VendorHidChipConfig FirstGenerationHidChip() {
  return VendorHidChipConfig{};
}

VendorHidChipConfig NewerGenerationHidChip() {
  VendorHidChipConfig config;
  config.chip_id = 0xB2;
  config.extended_i2c = true;
  return config;
}

std::vector<uint8_t> VendorHidDescriptor() {
  std::vector<uint8_t> d = {0x06, 0x00, 0xFF,  // Usage Page (vendor)
                            0x09, 0x01,        // Usage 1
                            0xA1, 0x01};       // Collection (Application)
  AppendFeatureReport(d, kVendorCommandReport, 0x02, 4);
  AppendFeatureReport(d, kVendorDataReport, 0x03, 40);
  AppendFeatureReport(d, kVendorExtendedReport, 0x04, 40);
  d.push_back(0xC0);  // End Collection
  return d;
}

// With 0x10000 entries, every uint16_t is a valid index into registers_, so the accessors need no
// range check. The bus and Memory() share one SimI2cMemory.
VendorHidChip::VendorHidChip(VendorHidChipConfig config)
    : config_(config), registers_(0x10000, 0), memory_(std::make_shared<SimI2cMemory>()) {
  registers_[0] = config_.chip_id;
  bus_.Attach(kVendorI2cMemoryAddress, memory_);
}

uint8_t VendorHidChip::Register(uint16_t address) const {
  std::lock_guard lock(mutex_);
  return registers_[address];
}

void VendorHidChip::SetRegister(uint16_t address, uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[address] = value;
}

void VendorHidChip::SetFlagI2cFailures(bool flag) {
  std::lock_guard lock(mutex_);
  flag_i2c_failures_ = flag;
}

int VendorHidChip::Rejected() const {
  std::lock_guard lock(mutex_);
  return rejected_;
}

void VendorHidChip::AttachRegisterPeripheral(std::shared_ptr<RegisterPeripheral> peripheral) {
  std::lock_guard lock(mutex_);
  peripheral_ = std::move(peripheral);
}

// Runs with mutex_ held and after the bytes are stored. A peripheral must not call back into
// Register or SetRegister from here, as they lock the same mutex.
void VendorHidChip::NotifyWrite(uint16_t address, size_t count) {
  if (peripheral_) peripheral_->AfterWrite(address, count, registers_);
}

// Has to run before the reply is filled; called later, its effect on registers_ would miss the
// answer being built.
void VendorHidChip::NotifyRead(uint16_t address, size_t count) {
  if (peripheral_) peripheral_->BeforeRead(address, count, registers_);
}

// Also drops the waiting command, so after a refusal here the host must send its command again.
// The constant false lets callers return the result directly.
bool VendorHidChip::Reject() {
  ++rejected_;
  command_pending_ = false;
  return false;
}

bool VendorHidChip::I2cWrite(uint8_t slave, const uint8_t* bytes, size_t n) {
  IicDevice* device = bus_.At(slave);
  return device != nullptr && device->Write(bytes, n);
}

bool VendorHidChip::I2cRead(uint8_t slave, const uint8_t* address, size_t n, uint8_t* out,
                            size_t c) {
  IicDevice* device = bus_.At(slave);
  return device != nullptr && device->Read(address, n, out, c);
}

// Touches the failure bit alone and clears it first, so a good transfer wipes out an earlier
// failure unless flag_i2c_failures_ forces the bit on.
void VendorHidChip::SetLegacyStatus(bool failed) {
  uint8_t& status = registers_[kVendorStatusRegister];
  status = static_cast<uint8_t>(status & ~kVendorStatusI2cFailed);
  if (failed || flag_i2c_failures_) status |= kVendorStatusI2cFailed;
}

bool VendorHidChip::SetFeatureReport(const uint8_t* report, size_t length) {
  // Stays ahead of the lock, so that time spent in Pass does not block the other users of mutex_.
  slow_.Pass();
  std::lock_guard lock(mutex_);
  if (report == nullptr || length == 0) return Reject();
  switch (report[0]) {
    case kVendorCommandReport:
      return length == kCommandReportLength ? HandleCommand(report + 1) : Reject();
    case kVendorDataReport:
      return length == kDataReportLength ? HandleData(report + 1) : Reject();
    case kVendorExtendedReport:
      return length == kDataReportLength ? HandleExtended(report + 1) : Reject();
    default:
      return Reject();
  }
}

bool VendorHidChip::HandleCommand(const uint8_t* payload) {
  // Leftovers of an extended transfer go first: a kept reply would be handed out instead of this
  // command's answer, and a kept echo flag would swallow its data report.
  extended_echo_ = false;
  extended_reply_.reset();
  switch (payload[0]) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x08:
    case 0x09:
      std::copy_n(payload, 4, command_.begin());
      command_pending_ = true;
      return true;
    default:
      return Reject();
  }
}

bool VendorHidChip::HandleData(const uint8_t* payload) {
  if (extended_echo_) {  // the repeat of an extended write: nothing more to do
    extended_echo_ = false;
    return true;
  }
  if (!command_pending_) return Reject();
  // Cleared before the switch, so one command admits one data report, even when the command turns
  // out to be a read and the report is refused.
  command_pending_ = false;
  switch (command_[0]) {
    case 0x01: {  // 8-bit register write: address, length, value bytes
      // Stores at most four bytes and wraps within the low 256 registers: address 0xFE with length
      // 4 writes 0xFE, 0xFF, 0x00 and 0x01.
      const uint8_t n = std::min<uint8_t>(payload[1], 4);
      for (uint8_t i = 0; i < n; ++i)
        registers_[static_cast<uint8_t>(payload[0] + i)] = payload[2 + i];
      NotifyWrite(payload[0], n);
      return true;
    }
    case 0x09: {  // 16-bit register write: address low, high, length, value bytes
      const uint16_t address = Le16(payload[0], payload[1]);
      const uint8_t n = std::min<uint8_t>(payload[2], 4);
      for (uint8_t i = 0; i < n; ++i)
        registers_[static_cast<uint16_t>(address + i)] = payload[3 + i];
      NotifyWrite(address, n);
      return true;
    }
    case 0x03: {  // legacy I2C write: slave, count, end condition, bytes
      // Three header bytes leave 37 of the 40 payload bytes for data. A transfer that is not
      // acknowledged still returns true; the host learns of it from the status register.
      const size_t n = std::min<size_t>(payload[1], 37);
      SetLegacyStatus(!I2cWrite(payload[0], payload + 3, n));
      return true;
    }
    default:
      return Reject();
  }
}

// Payload layout: kind at 0, slave at 2, address length s at 4, address bytes from 5, data count d
// at 5 + s, and for a write the data from 6 + s.
bool VendorHidChip::HandleExtended(const uint8_t* payload) {
  command_pending_ = false;
  if (!config_.extended_i2c) return Reject();
  const uint8_t slave = payload[2];
  const size_t s = payload[4];
  // Must precede the read of the count: s = 34 puts it at index 39, the last payload byte.
  if (s > 34) return Reject();
  const size_t d = payload[5 + s];
  if (payload[0] == 0x0C) {
    if (d > 39) return Reject();
    Reply reply{};
    if (I2cRead(slave, payload + 5, s, reply.data() + 1, d)) reply[0] = static_cast<uint8_t>(d);
    extended_reply_ = reply;  // a first byte of 0 reports the failed transfer
    return true;
  }
  if (payload[0] == 0x0D) {
    // Six bytes of overhead plus 34 fill the payload exactly. With s = 2 and d = 3 the address is
    // at 5 and 6, the count at 7 and the data at 8 to 10; the count itself is not sent to the
    // slave.
    if (s + d > 34) return Reject();
    std::vector<uint8_t> bytes(payload + 5, payload + 5 + s);
    bytes.insert(bytes.end(), payload + 6 + s, payload + 6 + s + d);
    if (!I2cWrite(slave, bytes.data(), bytes.size())) return false;
    extended_echo_ = true;
    return true;
  }
  return Reject();
}

std::optional<VendorHidChip::Reply> VendorHidChip::Answer() {
  // A kept extended reply takes precedence over a waiting command and is given out once.
  if (extended_reply_) {
    Reply reply = *extended_reply_;
    extended_reply_.reset();
    return reply;
  }
  if (!command_pending_) return std::nullopt;
  command_pending_ = false;
  Reply reply{};
  switch (command_[0]) {
    case 0x00:  // 8-bit register read: address, length
      NotifyRead(command_[1], std::min<uint8_t>(command_[2], 4));
      for (uint8_t i = 0; i < std::min<uint8_t>(command_[2], 4); ++i) {
        reply[i] = registers_[static_cast<uint8_t>(command_[1] + i)];
      }
      return reply;
    case 0x08: {  // 16-bit register read: address low, high, length
      const uint16_t address = Le16(command_[1], command_[2]);
      NotifyRead(address, std::min<uint8_t>(command_[3], 4));
      for (uint8_t i = 0; i < std::min<uint8_t>(command_[3], 4); ++i) {
        reply[i] = registers_[static_cast<uint16_t>(address + i)];
      }
      return reply;
    }
    case 0x02: {  // legacy I2C read at the device's current register: slave, length
      const size_t n = std::min<size_t>(command_[2], reply.size());
      SetLegacyStatus(!I2cRead(command_[1], nullptr, 0, reply.data(), n));
      return reply;
    }
    // Reached when the waiting command is a write: asking for its answer uses the command up and
    // counts as a refusal.
    default:
      ++rejected_;
      return std::nullopt;
  }
}

bool VendorHidChip::GetFeatureReport(uint8_t* buffer, size_t buffer_size,
                                     uint32_t requested_length) {
  slow_.Pass();
  std::lock_guard lock(mutex_);
  // The caller names the report in buffer[0] on entry and must ask for at least 41 bytes.
  if (buffer == nullptr || buffer_size == 0 || buffer[0] != kVendorDataReport ||
      requested_length < kDataReportLength) {
    ++rejected_;
    return false;
  }
  std::optional<Reply> reply = Answer();
  if (!reply) return false;
  // The answer starts at buffer[0] and replaces the report id there; a buffer under 40 bytes
  // receives just the front part.
  std::copy_n(reply->begin(), std::min(buffer_size, reply->size()), buffer);
  return true;
}

}  // namespace devsim
