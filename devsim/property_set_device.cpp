/*
 * Simulates a filter driver that answers one vendor property set over a register file and an I2C
 * bus. VendorProperty takes a raw block, records it, checks the set and lets Handle choose an
 * operation by id, flags and block size. Some operations need two calls: the address property
 * selects the registers that the value property then reads or writes, and a Vendor Video I2C read
 * leaves its data for a later get. That state, the registers and the call record are guarded by
 * one mutex, which VendorProperty holds while the private handlers run.
 */
#include "devsim/property_set_device.h"

#include <algorithm>

#include "platform/vendor_property_block.h"

namespace devsim {
namespace {

// The property ids and block layout repeat vendorlib/property_transport.h on purpose: the
// simulator keeps its own copy, so that it checks the host side independently.
constexpr uint32_t kGet = 0x1;
constexpr uint32_t kSet = 0x2;
constexpr uint32_t kAddressId = 0x1005;
constexpr uint32_t kValueId = 0x1006;
constexpr uint32_t kVendorI2cReadId = 0x1029;
constexpr uint32_t kVendorI2cDataId = 0x102A;
constexpr uint32_t kBdaI2cId = 0x1036;
constexpr size_t kShortBlock = 32;
constexpr size_t kLongBlock = 104;
constexpr size_t kPayloadOffset = 36;
// 36 + 68 = 104, so a full payload ends exactly at the end of the long block.
constexpr size_t kPayloadMax = 68;
constexpr uint8_t kRegisterSlave = 0xFF;
const platform::Status kSOk;
const platform::Status kEFail = platform::Status::Failure(platform::ErrorCause::kRefused);
const platform::Status kENotImpl = platform::Status::Failure(platform::ErrorCause::kNotSupported);
const platform::Status kEInvalidArg =
    platform::Status::Failure(platform::ErrorCause::kInvalidRequest);

// Does no size check of its own; the offsets used here lie inside the block sizes that Handle has
// already enforced.
uint32_t Le32(const uint8_t* in) {
  return platform::GetLe32(std::span(in, 4));
}
void PutLe32(uint8_t* out, uint32_t value) {
  platform::PutLe32(std::span(out, 4), value);
}

}  // namespace

platform::Guid PropertySetGuid(PropertySetKind kind) {
  const char* text = kind == PropertySetKind::kVendorVideo
                         ? "{85548EFB-86C8-4E57-B2FA-802B1B86C2AA}"
                         : "{846A4C4E-76D8-42EC-A333-121F365A4DA8}";
  return platform::Guid::Parse(text).value_or(platform::Guid{});
}

// The register file has 0x10000 entries, one for each uint16_t value, so a 16-bit index needs no
// bounds check. The memory is shared with the bus, so Memory() stays valid even after its address
// is detached.
PropertySetDevice::PropertySetDevice(PropertySetConfig config)
    : config_(config),
      set_(PropertySetGuid(config.kind)),
      registers_(0x10000, 0),
      memory_(std::make_shared<SimI2cMemory>()) {
  registers_[0x0A] = config_.chip_register;
  bus_.Attach(0x90, memory_);
}

uint8_t PropertySetDevice::Register(uint16_t address) const {
  std::lock_guard lock(mutex_);
  return registers_[address];
}

void PropertySetDevice::SetRegister(uint16_t address, uint8_t value) {
  std::lock_guard lock(mutex_);
  registers_[address] = value;
}

void PropertySetDevice::SetAnswering(bool answering) {
  std::lock_guard lock(mutex_);
  answering_ = answering;
}

std::vector<PropertyCall> PropertySetDevice::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void PropertySetDevice::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

platform::Status PropertySetDevice::ProbeUnit(uint32_t, const platform::Guid&) {
  return kEFail;  // the filter's topology has no extension units
}

platform::Status PropertySetDevice::QueryXu(const platform::XuControl&, platform::XuRequest,
                                            std::span<uint8_t>) {
  return kEFail;
}

platform::Status PropertySetDevice::VendorProperty(std::span<uint8_t> block) {
  // Runs before the mutex is taken, so time spent here does not block the other methods that need
  // the lock.
  slow_.Pass();
  std::lock_guard lock(mutex_);
  // The header is dereferenced below without a test, so this size check has to come first. Blocks
  // refused here are not recorded.
  if (block.size() < kShortBlock) return kEInvalidArg;
  const std::optional<platform::VendorPropertyHeader> header =
      platform::ReadVendorPropertyHeader(block);
  // Recorded before the answering and set checks, so Calls() also shows calls that are then
  // refused.
  calls_.push_back({header->id, header->flags, std::vector<uint8_t>(block.begin(), block.end())});
  if (!answering_) return kEFail;
  if (header->set != set_) return kENotImpl;
  // Work on a copy; a get's answer replaces the caller's block.
  std::vector<uint8_t> answer(block.begin(), block.end());
  const platform::Status result = Handle(header->id, header->flags, answer);
  // A refused get leaves the caller's block untouched, and a set never gets changed bytes back.
  if (result && (header->flags & kGet) != 0) std::copy(answer.begin(), answer.end(), block.begin());
  return result;
}

platform::Status PropertySetDevice::Handle(uint32_t id, uint32_t flags, std::span<uint8_t> block) {
  const bool vendor_video = config_.kind == PropertySetKind::kVendorVideo;
  if (id == kAddressId || id == kValueId) {
    if (block.size() != kShortBlock) return kEInvalidArg;
    return id == kAddressId ? RegisterAddress(flags, block) : RegisterValue(flags, block);
  }
  // Size is checked before the id, so an unknown id in a block of another size gives kEInvalidArg,
  // and in a long block kENotImpl.
  if (block.size() != kLongBlock) return kEInvalidArg;
  if (vendor_video && id == kVendorI2cReadId && flags == kSet) return I2cRead(block, true);
  if (vendor_video && id == kVendorI2cDataId)
    return flags == kGet ? PendingData(block) : I2cWrite(block);
  if (!vendor_video && id == kBdaI2cId)
    return flags == kGet ? I2cRead(block, false) : I2cWrite(block);
  return kENotImpl;
}

platform::Status PropertySetDevice::RegisterAddress(uint32_t flags, std::span<uint8_t> block) {
  if (flags != kSet) return kEInvalidArg;
  const uint32_t value = Le32(&block[24]);
  // The low byte is the width and the next 16 bits are the address: 0x00000A02 selects two
  // registers from 0x0A. A width of 0 becomes 1 and one above 4 becomes 4, which keeps the shifts
  // in RegisterValue within 32 bits.
  selected_address_ = static_cast<uint16_t>(value >> 8);
  selected_width_ = static_cast<uint8_t>(std::clamp<uint32_t>(value & 0xFF, 1, 4));
  return kSOk;
}

platform::Status PropertySetDevice::RegisterValue(uint32_t flags, std::span<uint8_t> block) {
  if (flags == kGet) {
    uint32_t value = 0;
    for (size_t i = 0; i < selected_width_; ++i) {
      // The lowest address gives the lowest byte: 0x34 then 0x12 reads as 0x1234. The cast wraps
      // the address, so after 0xFFFF comes 0x0000.
      value |= static_cast<uint32_t>(registers_[static_cast<uint16_t>(selected_address_ + i)])
               << (8 * i);
    }
    PutLe32(&block[24], value);
    return kSOk;
  }
  const uint32_t value = Le32(&block[24]);
  for (size_t i = 0; i < selected_width_; ++i) {
    registers_[static_cast<uint16_t>(selected_address_ + i)] =
        static_cast<uint8_t>(value >> (8 * i));
  }
  return kSOk;
}

// A read: slave, sub-address count, read length and the sub-address in the block. The BDA
// set answers at once; the Vendor Video set keeps the data for the data property.
platform::Status PropertySetDevice::I2cRead(std::span<uint8_t> block, bool store_pending) {
  const uint8_t slave = block[24];
  const uint32_t count = Le32(&block[28]);
  const uint32_t length = Le32(&block[32]);
  // Both limits are needed before anything is touched: count bounds what the device reads from the
  // block, and length bounds the copy back into it.
  if (count > kPayloadMax || length > kPayloadMax) return kEInvalidArg;
  std::vector<uint8_t> data(length, 0);
  // Only the BDA form maps this slave to the registers; a Vendor Video read of 0xFF is looked up
  // on the bus.
  if (slave == kRegisterSlave && !store_pending) {
    if (count < 1) return kEInvalidArg;
    // The index is cut to 8 bits, so only the first 256 registers are reachable: four bytes from
    // 0xFE come from 0xFE, 0xFF, 0x00 and 0x01.
    for (size_t i = 0; i < length; ++i)
      data[i] = registers_[static_cast<uint8_t>(block[kPayloadOffset] + i)];
  } else {
    IicDevice* device = bus_.At(slave);
    if (device == nullptr || !device->Read(&block[kPayloadOffset], count, data.data(), length))
      return kEFail;
  }
  if (store_pending) {
    // Replaces data not yet fetched. A read that fails returns earlier and leaves the older data
    // waiting.
    pending_read_ = std::move(data);
    return kSOk;
  }
  // Clears the sub-address and the tail, so bytes past the read length come back as zero.
  std::fill(block.begin() + kPayloadOffset, block.end(), uint8_t{0});
  std::copy(data.begin(), data.end(), block.begin() + kPayloadOffset);
  return kSOk;
}

platform::Status PropertySetDevice::PendingData(std::span<uint8_t> block) {
  if (!pending_read_) return kEFail;
  std::fill(block.begin() + kPayloadOffset, block.end(), uint8_t{0});
  std::copy(pending_read_->begin(), pending_read_->end(), block.begin() + kPayloadOffset);
  // The data can be fetched once; another get without a new read is refused. A zero-length read
  // still counts as pending.
  pending_read_.reset();
  return kSOk;
}

platform::Status PropertySetDevice::I2cWrite(std::span<uint8_t> block) {
  const uint8_t slave = block[24];
  const uint32_t count = Le32(&block[28]);
  if (count > kPayloadMax) return kEInvalidArg;
  const uint8_t* bytes = &block[kPayloadOffset];
  if (slave == kRegisterSlave && config_.kind == PropertySetKind::kBdaVendor) {
    if (count < 1) return kEInvalidArg;
    // The first byte is the start register and the rest are values: 0x10, 0xAA, 0xBB sets 0x10 to
    // 0xAA and 0x11 to 0xBB. A count of 1 succeeds and writes nothing.
    for (size_t i = 1; i < count; ++i)
      registers_[static_cast<uint8_t>(bytes[0] + i - 1)] = bytes[i];
    return kSOk;
  }
  // An address with no device and a device that does not acknowledge give the host the same
  // refusal.
  IicDevice* device = bus_.At(slave);
  return device != nullptr && device->Write(bytes, count) ? kSOk : kEFail;
}

}  // namespace devsim
