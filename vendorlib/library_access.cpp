// The access operations: register, I2C and custom-command requests, each under the library
// lock, dispatched by the library kind and the row's extension-unit kind.
#include <algorithm>
#include <utility>

#include "vendorlib/device_library.h"
#include "vendorlib/hid_transport.h"
#include "vendorlib/property_transport.h"

namespace vendorlib {
namespace {

constexpr uint16_t kClockRegister = 6;
constexpr uint16_t kBdaChipRegister = 0x0A;
constexpr uint8_t kEepromSlave = 0xA0;
constexpr size_t kI2CBytes = 64;

bool ValidRegisterLength(uint8_t length) {
  return length >= 1 && length <= 4;
}
int32_t Result(bool ok) {
  return ok ? kSOk : kEFail;
}

// The BDA form of a register request: the 8-bit form when the chip's register 0x0A reads
// below 0xA0 or the address is below 256, the 16-bit form otherwise.
BdaRegisterForm ChooseBdaForm(platform::KsFilterControl& filter, uint16_t address) {
  RegRequest chip{kBdaChipRegister, 1, 0};
  bdareg_RegRead(filter, chip, BdaRegisterForm::k8Bit);
  return chip.value < 0xA0 || address < 256 ? BdaRegisterForm::k8Bit : BdaRegisterForm::k16Bit;
}

}  // namespace

std::optional<DeviceLibrary::RowSnapshot> DeviceLibrary::Snapshot(uint32_t index) const {
  if (index >= kMaxDeviceRows) return std::nullopt;
  std::lock_guard state(state_mutex_);
  const DeviceEntry& row = table_[index];
  if (row.control.Empty()) return std::nullopt;
  return RowSnapshot{kind_, row.control, row.xu_kind, row.new_generation, node_ids_};
}

void DeviceLibrary::SetSelected(uint32_t index) {
  std::lock_guard state(state_mutex_);
  selected_ = index;
}

uint16_t DeviceLibrary::ModeFlags(uint8_t slave) const {
  std::lock_guard state(state_mutex_);
  for (const I2CModeEntry& entry : mode_table_) {
    if (entry.slave == slave) return entry.flags;
  }
  return 0;
}

bool DeviceLibrary::DispatchRegRead(const RowSnapshot& row, RegRequest& request) {
  platform::KsFilterControl* filter = row.control.filter.get();
  switch (row.kind) {
    case DeviceKind::kVideoClass:
      if (filter == nullptr) return false;
      if (row.xu_kind == XuKind::kNative)
        return vidxu_RegRead(*filter, row.nodes.native, request, trace_) != 0;
      if (row.xu_kind == XuKind::k2595)
        return vidxu_2595_RegRead(*filter, row.nodes.xu2595, request, trace_) != 0;
      return false;  // the block unit has no register read
    case DeviceKind::kHid:
      return row.control.hid && hidreg_RegRead(*row.control.hid, request, trace_) != 0;
    case DeviceKind::kVendorVideo:
      return filter != nullptr && sysreg_RegRead(*filter, request) != 0;
    case DeviceKind::kBdaVendor:
      return filter != nullptr &&
             bdareg_RegRead(*filter, request, ChooseBdaForm(*filter, request.address)) != 0;
    case DeviceKind::kNone:
      break;
  }
  return false;
}

bool DeviceLibrary::DispatchRegWrite(const RowSnapshot& row, const RegRequest& request) {
  platform::KsFilterControl* filter = row.control.filter.get();
  switch (row.kind) {
    case DeviceKind::kVideoClass:
      if (filter == nullptr) return false;
      if (row.xu_kind == XuKind::kNative)
        return vidxu_RegWrite(*filter, row.nodes.native, request, trace_) != 0;
      return vidxu_2595_RegWrite(*filter, row.nodes.xu2595, request) != 0;
    case DeviceKind::kHid:
      return row.control.hid && hidreg_RegWrite(*row.control.hid, request, trace_) != 0;
    case DeviceKind::kVendorVideo:
      return filter != nullptr && sysreg_RegWrite(*filter, request) != 0;
    case DeviceKind::kBdaVendor:
      return filter != nullptr &&
             bdareg_RegWrite(*filter, request, ChooseBdaForm(*filter, request.address)) != 0;
    case DeviceKind::kNone:
      break;
  }
  return false;
}

bool DeviceLibrary::DispatchI2CRead(const RowSnapshot& row, I2CRequest& request) {
  platform::KsFilterControl* filter = row.control.filter.get();
  switch (row.kind) {
    case DeviceKind::kVideoClass:
      if (filter == nullptr) return false;
      if (row.xu_kind == XuKind::kNative)
        return vidxu_I2cRead(*filter, row.nodes.native, request, trace_) != 0;
      return vidxu_2595_I2cRead(*filter, row.nodes.xu2595, request, trace_) != 0;
    case DeviceKind::kHid:
      return row.control.hid && hidi2c_Read(*row.control.hid, request, trace_) != 0;
    case DeviceKind::kVendorVideo:
      return filter != nullptr && sysi2c_Read(*filter, request) != 0;
    case DeviceKind::kBdaVendor:
      return filter != nullptr && bdai2c_Read(*filter, request) != 0;
    case DeviceKind::kNone:
      break;
  }
  return false;
}

bool DeviceLibrary::DispatchI2CWrite(const RowSnapshot& row, const I2CRequest& request) {
  platform::KsFilterControl* filter = row.control.filter.get();
  switch (row.kind) {
    case DeviceKind::kVideoClass:
      if (filter == nullptr) return false;
      if (row.xu_kind == XuKind::kNative)
        return vidxu_I2cWrite(*filter, row.nodes.native, request, trace_) != 0;
      return vidxu_2595_I2cWrite(*filter, row.nodes.xu2595, request) != 0;
    case DeviceKind::kHid:
      return row.control.hid && hidi2c_Write(*row.control.hid, request, trace_) != 0;
    case DeviceKind::kVendorVideo:
      return filter != nullptr && sysi2c_Write(*filter, request) != 0;
    case DeviceKind::kBdaVendor:
      return filter != nullptr && bdai2c_Write(*filter, request) != 0;
    case DeviceKind::kNone:
      break;
  }
  return false;
}

int DeviceLibrary::ChipGeneration(const RowSnapshot& row) {
  if (row.kind == DeviceKind::kVideoClass && row.control.filter) {
    return VideoChipGeneration(*row.control.filter, row.nodes.native, trace_);
  }
  if (row.kind == DeviceKind::kHid && row.control.hid) return hid_ChipGeneration(*row.control.hid);
  return 0;
}

int32_t DeviceLibrary::vhlib_RegRead_Index(uint32_t index, uint16_t address, uint8_t length,
                                           uint32_t& value) {
  if (!ValidRegisterLength(length)) return kEFail;
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  RegRequest request{address, length, 0};
  const bool ok = DispatchRegRead(*row, request);
  hold.Release();
  if (ok) value = request.value;
  return Result(ok);
}

int32_t DeviceLibrary::vhlib_RegWrite_Index(uint32_t index, uint16_t address, uint8_t length,
                                            uint32_t value) {
  if (!ValidRegisterLength(length)) return kEFail;
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  return Result(DispatchRegWrite(*row, RegRequest{address, length, value}));
}

// A first-generation chip's EEPROM at 0xA0 needs bit 2 of register 6 cleared; a failure here
// does not stop the transfer.
void DeviceLibrary::PrepareSlaveA0(const RowSnapshot& row) {
  RegRequest clock{kClockRegister, 1, 0};
  if (!DispatchRegRead(row, clock)) return;
  clock.value &= 0xFB;
  DispatchRegWrite(row, clock);
}

// On a first-generation chip behind the native unit (or HID), flags 0x04 and 0x20 set the I2C
// clock in bits 0 and 1 of register 6 (2 for 0x04, else 1). The generation is asked anew for
// every request. False when the register cannot be read or written.
bool DeviceLibrary::SelectClock(const RowSnapshot& row, uint16_t flags) {
  if (row.xu_kind != XuKind::kNative || ChipGeneration(row) != 0) return true;
  if ((flags & (I2CRequest::kFlagClockSelect2 | I2CRequest::kFlagClockSelect1)) == 0) return true;
  RegRequest clock{kClockRegister, 1, 0};
  if (!DispatchRegRead(row, clock)) return false;
  const uint32_t speed = (flags & I2CRequest::kFlagClockSelect2) != 0 ? 2 : 1;
  clock.value = (clock.value & ~0x03u) | speed;
  return DispatchRegWrite(row, clock);
}

int32_t DeviceLibrary::I2CTransfer(uint32_t index, uint16_t slave, std::span<uint8_t> subaddress,
                                   std::span<uint8_t> data, bool write) {
  if (subaddress.size() > kI2CBytes || data.size() > kI2CBytes) return kEFail;
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  I2CRequest request;
  request.slave = static_cast<uint16_t>(slave & 0xFF);
  if (row->new_generation == 0) {
    if (request.slave == kEepromSlave) {
      PrepareSlaveA0(*row);
      if (subaddress.size() >= 2) std::swap(subaddress[0], subaddress[1]);
    } else {
      request.flags = ModeFlags(static_cast<uint8_t>(request.slave));
    }
  }
  if (!subaddress.empty()) {
    request.flags |= I2CRequest::kFlagSubaddress;
    request.subaddress_length = static_cast<uint8_t>(subaddress.size());
    std::copy(subaddress.begin(), subaddress.end(), request.subaddress);
  }
  request.data_length = static_cast<uint8_t>(data.size());
  if (write) std::copy(data.begin(), data.end(), request.data);
  if (!SelectClock(*row, request.flags)) return kEFail;
  const bool ok = write ? DispatchI2CWrite(*row, request) : DispatchI2CRead(*row, request);
  hold.Release();
  if (ok && !write) std::copy_n(request.data, data.size(), data.begin());
  return Result(ok);
}

int32_t DeviceLibrary::vhlib_I2CRead_Index(uint32_t index, uint16_t slave,
                                           std::span<uint8_t> subaddress, std::span<uint8_t> data) {
  return I2CTransfer(index, slave, subaddress, data, false);
}

int32_t DeviceLibrary::vhlib_I2CWrite_Index(uint32_t index, uint16_t slave,
                                            std::span<uint8_t> subaddress,
                                            std::span<const uint8_t> data) {
  if (data.size() > kI2CBytes) return kEFail;
  std::array<uint8_t, kI2CBytes> copy{};
  std::copy(data.begin(), data.end(), copy.begin());
  return I2CTransfer(index, slave, subaddress, std::span<uint8_t>(copy.data(), data.size()), true);
}

int32_t DeviceLibrary::vhlib_Custom_CMD_Read(uint32_t index, CustomCommand& command) {
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kCustomLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  if (row->kind != DeviceKind::kVideoClass || !row->control.filter) return kEFail;
  return Result(vidxu_Custom_CMD_Read(*row->control.filter, row->xu_kind, row->nodes, command,
                                      *environment_.clock, trace_) != 0);
}

int32_t DeviceLibrary::vhlib_Custom_CMD_Write(uint32_t index, const CustomCommand& command) {
  std::optional<RowSnapshot> row = Snapshot(index);
  if (!row) return kEFail;
  LibraryLock::Hold hold = lock_.Acquire(kCustomLockWaitMs);
  if (!hold) return kEFail;
  SetSelected(index);
  if (row->kind != DeviceKind::kVideoClass || !row->control.filter) return kEFail;
  return Result(vidxu_Custom_CMD_Write(*row->control.filter, row->xu_kind, row->nodes, command,
                                       *environment_.clock, trace_) != 0);
}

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
