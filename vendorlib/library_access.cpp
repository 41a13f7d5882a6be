// The access operations: register, I2C and custom-command requests, each under the library
// lock, carried by the row's transport.
#include <algorithm>
#include <utility>

#include "vendorlib/chip_transport.h"
#include "vendorlib/device_library.h"

namespace vendorlib {
namespace {

using platform::Status;

constexpr uint16_t kClockRegister = 6;
constexpr uint8_t kEepromSlave = 0xA0;
constexpr size_t kI2CBytes = 64;

bool ValidRegisterLength(uint8_t length) {
  return length >= 1 && length <= 4;
}

}  // namespace

// Copies what a transfer needs while holding the state mutex, which is then free again during
// device traffic. The shared pointer keeps the transport alive even if the row changes while the
// caller waits for the library lock. An index out of range, an empty row or a row without a
// transport gives nullopt.
std::optional<DeviceLibrary::RowSnapshot> DeviceLibrary::Snapshot(uint32_t index) const {
  if (index >= kMaxDeviceRows) return std::nullopt;
  std::lock_guard state(state_mutex_);
  const DeviceEntry& row = table_[index];
  const std::shared_ptr<ChipTransport>& transport = transports_[index];
  if (row.control.Empty() || !transport) return std::nullopt;
  return RowSnapshot{transport, row.new_generation, node_ids_};
}

TransportContext DeviceLibrary::Context(const RowSnapshot& row) const {
  return TransportContext{row.nodes, trace_, *environment_.clock};
}

// Called with the library lock held, so the state mutex is taken inside it. Taking the two in the
// opposite order elsewhere could deadlock.
void DeviceLibrary::SetSelected(uint32_t index) {
  std::lock_guard state(state_mutex_);
  selected_ = index;
}

// The first entry for the slave wins. A slave without an entry gets 0, which makes SelectClock
// leave the clock alone.
uint16_t DeviceLibrary::ModeFlags(uint8_t slave) const {
  std::lock_guard state(state_mutex_);
  for (const I2CModeEntry& entry : mode_table_) {
    if (entry.slave == slave) return entry.flags;
  }
  return 0;
}

int32_t DeviceLibrary::vhlib_RegRead_Index(uint32_t index, uint16_t address, uint8_t length,
                                           uint32_t& value) {
  // Checked before anything is locked, so a bad length never waits for another transfer.
  if (!ValidRegisterLength(length)) return kEFail;
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  RegRequest request{address, length, 0};
  const Status read = row->transport->RegRead(Context(*row), request);
  // From here only local data is used, so the next transfer need not wait. The caller's value
  // changes only after a successful read.
  hold.Release();
  if (read) value = request.value;
  return AccessResult(read);
}

int32_t DeviceLibrary::vhlib_RegWrite_Index(uint32_t index, uint16_t address, uint8_t length,
                                            uint32_t value) {
  if (!ValidRegisterLength(length)) return kEFail;
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  return AccessResult(row->transport->RegWrite(Context(*row), RegRequest{address, length, value}));
}

// A first-generation chip's EEPROM at 0xA0 needs bit 2 of register 6 cleared; a failure here
// does not stop the transfer.
void DeviceLibrary::PrepareSlaveA0(const RowSnapshot& row) {
  const TransportContext context = Context(row);
  RegRequest clock{kClockRegister, 1, 0};
  if (!row.transport->RegRead(context, clock)) return;
  // Clears bit 2 and keeps the rest of the low byte: 0x07 becomes 0x03. The mask also drops
  // whatever lies above the one byte written back.
  clock.value &= 0xFB;
  (void)row.transport->RegWrite(context, clock);
}

// On a first-generation chip behind a transport that sets the I2C clock (all but the 2595 and
// block units), flags 0x04 and 0x20 set the clock in bits 0 and 1 of register 6 (2 for 0x04,
// else 1). The generation is asked anew for every request.
Status DeviceLibrary::SelectClock(const RowSnapshot& row, uint16_t flags) {
  const TransportContext context = Context(row);
  if (!row.transport->SelectsI2CClock() || row.transport->ChipGeneration(context) != 0) {
    return Status();
  }
  // Without a clock flag register 6 is not touched, so the speed set by an earlier request stays
  // in force.
  if ((flags & (I2CRequest::kFlagClockSelect2 | I2CRequest::kFlagClockSelect1)) == 0) {
    return Status();
  }
  RegRequest clock{kClockRegister, 1, 0};
  // Unlike in PrepareSlaveA0, a failure here is returned and ends the transfer.
  if (Status read = row.transport->RegRead(context, clock); !read) return read;
  const uint32_t speed = (flags & I2CRequest::kFlagClockSelect2) != 0 ? 2 : 1;
  // Only the two clock bits are replaced: 0x1F with flag 0x04 becomes 0x1E. When both flags are
  // set, 0x04 wins.
  clock.value = (clock.value & ~0x03u) | speed;
  return row.transport->RegWrite(context, clock);
}

// Shared body of the I2C reads and writes. It works on a local request, so the caller's data
// buffer is written only after a successful read. The sub-address span is writable because its
// bytes may be swapped in place.
int32_t DeviceLibrary::I2CTransfer(uint32_t index, uint16_t slave, std::span<uint8_t> subaddress,
                                   std::span<uint8_t> data, bool write) {
  if (subaddress.size() > kI2CBytes || data.size() > kI2CBytes) return kEFail;
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  I2CRequest request;
  // Only the low byte of the slave counts, so 0x1A0 addresses 0xA0.
  request.slave = static_cast<uint16_t>(slave & 0xFF);
  if (row->new_generation == 0) {
    if (request.slave == kEepromSlave) {
      PrepareSlaveA0(*row);
      // Sub-address 12 34 becomes 34 12 in the caller's own buffer and is not swapped back.
      // Further bytes keep their places.
      if (subaddress.size() >= 2) std::swap(subaddress[0], subaddress[1]);
    } else {
      // Only slaves other than 0xA0 on a first-generation row take flags from the mode table. The
      // others start with none.
      request.flags = ModeFlags(static_cast<uint8_t>(request.slave));
    }
  }
  if (!subaddress.empty()) {
    // Flag and length are set together, because the legacy HID path sends a sub-address only when
    // both are present.
    request.flags |= I2CRequest::kFlagSubaddress;
    request.subaddress_length = static_cast<uint8_t>(subaddress.size());
    std::copy(subaddress.begin(), subaddress.end(), request.subaddress);
  }
  request.data_length = static_cast<uint8_t>(data.size());
  if (write) std::copy(data.begin(), data.end(), request.data);
  // Must come after the flags are complete and before the transfer, which runs at the chosen
  // speed.
  if (Status clock = SelectClock(*row, request.flags); !clock) return AccessResult(clock);
  const TransportContext context = Context(*row);
  const Status done = write ? row->transport->I2CWrite(context, request)
                            : row->transport->I2CRead(context, request);
  hold.Release();
  if (done && !write) std::copy_n(request.data, data.size(), data.begin());
  return AccessResult(done);
}

int32_t DeviceLibrary::vhlib_I2CRead_Index(uint32_t index, uint16_t slave,
                                           std::span<uint8_t> subaddress, std::span<uint8_t> data) {
  return I2CTransfer(index, slave, subaddress, data, false);
}

int32_t DeviceLibrary::vhlib_I2CWrite_Index(uint32_t index, uint16_t slave,
                                            std::span<uint8_t> subaddress,
                                            std::span<const uint8_t> data) {
  // I2CTransfer checks this too, but the copy into the fixed array below happens first and would
  // overrun it.
  if (data.size() > kI2CBytes) return kEFail;
  // I2CTransfer takes one writable span for both directions, so the constant data goes through a
  // copy.
  std::array<uint8_t, kI2CBytes> copy{};
  std::copy(data.begin(), data.end(), copy.begin());
  return I2CTransfer(index, slave, subaddress, std::span<uint8_t>(copy.data(), data.size()), true);
}

// Custom commands wait for the lock with a limit of their own. The command is handed to the
// transport by reference, so a reply lands directly in the caller's object.
int32_t DeviceLibrary::vhlib_Custom_CMD_Read(uint32_t index, CustomCommand& command) {
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kCustomLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  return AccessResult(row->transport->CustomRead(Context(*row), command));
}

int32_t DeviceLibrary::vhlib_Custom_CMD_Write(uint32_t index, const CustomCommand& command) {
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kCustomLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  return AccessResult(row->transport->CustomWrite(Context(*row), command));
}

// The forms without an index act on row 0.
int32_t DeviceLibrary::vhlib_RegRead(uint16_t address, uint8_t length, uint32_t& value) {
  return vhlib_RegRead_Index(0, address, length, value);
}

int32_t DeviceLibrary::vhlib_RegWrite(uint16_t address, uint8_t length, uint32_t value) {
  return vhlib_RegWrite_Index(0, address, length, value);
}

int32_t DeviceLibrary::vhlib_I2CRead(uint16_t slave, std::span<uint8_t> subaddress,
                                     std::span<uint8_t> data) {
  return vhlib_I2CRead_Index(0, slave, subaddress, data);
}

int32_t DeviceLibrary::vhlib_I2CWrite(uint16_t slave, std::span<uint8_t> subaddress,
                                      std::span<const uint8_t> data) {
  return vhlib_I2CWrite_Index(0, slave, subaddress, data);
}

}  // namespace vendorlib
