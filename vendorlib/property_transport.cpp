#include "vendorlib/property_transport.h"

#include <algorithm>
#include <array>
#include <span>

namespace vendorlib {

const platform::Guid kVendorVideoPropertySet =
    platform::Guid::Parse("{85548EFB-86C8-4E57-B2FA-802B1B86C2AA}").value_or(platform::Guid{});
const platform::Guid kBdaVendorPropertySet =
    platform::Guid::Parse("{846A4C4E-76D8-42EC-A333-121F365A4DA8}").value_or(platform::Guid{});

namespace {

constexpr uint32_t kGet = platform::kKsPropertyGet;
constexpr uint32_t kSet = platform::kKsPropertySet;
constexpr size_t kIdOffset = 16;
constexpr size_t kFlagsOffset = 20;
constexpr size_t kValueOffset = 24;  // short block value; long block slave
constexpr size_t kCountOffset = 28;
constexpr size_t kReadLengthOffset = 32;

void PutLe32(uint8_t* out, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint32_t GetLe32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// One call with `block` as both the property and the data; true when the result is not negative.
bool Call(platform::KsFilterControl& control, std::span<uint8_t> block) {
  uint32_t bytes_returned = 0;
  return control.KsProperty(block, block, bytes_returned) >= 0;
}

void PutHeader(std::span<uint8_t> block, const platform::Guid& set, uint32_t id, uint32_t flags) {
  std::copy(set.bytes.begin(), set.bytes.end(), block.begin());
  PutLe32(&block[kIdOffset], id);
  PutLe32(&block[kFlagsOffset], flags);
}

// A short-block call; a get returns the value field through `value`.
bool ShortCall(platform::KsFilterControl& control, const platform::Guid& set, uint32_t id,
               uint32_t flags, uint32_t& value) {
  std::array<uint8_t, kShortBlockSize> block{};
  PutHeader(block, set, id, flags);
  PutLe32(&block[kValueOffset], value);
  if (!Call(control, block)) return false;
  value = GetLe32(&block[kValueOffset]);
  return true;
}

bool ShortSet(platform::KsFilterControl& control, const platform::Guid& set, uint32_t id,
              uint32_t value) {
  return ShortCall(control, set, id, kSet, value);
}

using LongBlock = std::array<uint8_t, kLongBlockSize>;

// The long block: slave, payload count, read length, then the payload bytes.
LongBlock BuildLongBlock(const platform::Guid& set, uint32_t id, uint32_t flags, uint8_t slave,
                         std::span<const uint8_t> first, std::span<const uint8_t> second,
                         uint8_t read_length) {
  LongBlock block{};
  PutHeader(block, set, id, flags);
  PutLe32(&block[kValueOffset], slave);
  PutLe32(&block[kCountOffset], static_cast<uint32_t>(first.size() + second.size()));
  PutLe32(&block[kReadLengthOffset], read_length);
  auto out = std::copy(first.begin(), first.end(), block.begin() + kLongBlockPayloadOffset);
  std::copy(second.begin(), second.end(), out);
  return block;
}

std::span<const uint8_t> Subaddress(const I2CRequest& request) {
  return {request.subaddress, request.subaddress_length};
}
std::span<const uint8_t> Data(const I2CRequest& request) {
  return {request.data, request.data_length};
}

bool FitsRead(const I2CRequest& request) {
  return request.subaddress_length <= kLongBlockPayload && request.data_length <= kLongBlockPayload;
}
bool FitsWrite(const I2CRequest& request) {
  return size_t{request.subaddress_length} + request.data_length <= kLongBlockPayload;
}
bool ValidLength(uint8_t length) {
  return length >= 1 && length <= 4;
}

void CopyReadData(const LongBlock& block, I2CRequest& request) {
  std::copy_n(block.begin() + kLongBlockPayloadOffset, request.data_length, request.data);
}

bool WriteI2C(platform::KsFilterControl& control, const platform::Guid& set, uint32_t id,
              const I2CRequest& request) {
  LongBlock block = BuildLongBlock(set, id, kSet, static_cast<uint8_t>(request.slave & 0xFF),
                                   Subaddress(request), Data(request), 0);
  return Call(control, block);
}

}  // namespace

uint32_t VendorVideoWidthCode(uint8_t length) {
  return length == 2 || length == 4 ? length : 1;
}

int sysreg_RegRead(platform::KsFilterControl& control, RegRequest& request) {
  const uint32_t select = (request.address & 0xFFu) << 8 | VendorVideoWidthCode(request.length);
  if (!ShortSet(control, kVendorVideoPropertySet, kPropRegisterAddress, select)) return 0;
  uint32_t value = 0;
  if (!ShortCall(control, kVendorVideoPropertySet, kPropRegisterValue, kGet, value)) return 0;
  request.value = value;
  return 1;
}

int sysreg_RegWrite(platform::KsFilterControl& control, const RegRequest& request) {
  const uint32_t select = (request.address & 0xFFu) << 8 | VendorVideoWidthCode(request.length);
  if (!ShortSet(control, kVendorVideoPropertySet, kPropRegisterAddress, select)) return 0;
  return ShortSet(control, kVendorVideoPropertySet, kPropRegisterValue, request.value) ? 1 : 0;
}

int sysi2c_Read(platform::KsFilterControl& control, I2CRequest& request) {
  if (!FitsRead(request)) return 0;
  const uint8_t slave = static_cast<uint8_t>(request.slave & 0xFF);
  LongBlock block = BuildLongBlock(kVendorVideoPropertySet, kPropVendorI2CReadRequest, kSet, slave,
                                   Subaddress(request), {}, request.data_length);
  if (!Call(control, block)) return 0;
  std::fill(block.begin() + kValueOffset, block.end(), uint8_t{0});
  PutLe32(&block[kIdOffset], kPropVendorI2CData);
  PutLe32(&block[kFlagsOffset], kGet);
  if (!Call(control, block)) return 0;
  CopyReadData(block, request);
  return 1;
}

int sysi2c_Write(platform::KsFilterControl& control, const I2CRequest& request) {
  if (!FitsWrite(request)) return 0;
  return WriteI2C(control, kVendorVideoPropertySet, kPropVendorI2CData, request) ? 1 : 0;
}

int bdai2c_Read(platform::KsFilterControl& control, I2CRequest& request) {
  if (!FitsRead(request)) return 0;
  const uint8_t slave = static_cast<uint8_t>(request.slave & 0xFF);
  LongBlock block = BuildLongBlock(kBdaVendorPropertySet, kPropBdaI2C, kGet, slave,
                                   Subaddress(request), {}, request.data_length);
  if (!Call(control, block)) return 0;
  CopyReadData(block, request);
  return 1;
}

int bdai2c_Write(platform::KsFilterControl& control, const I2CRequest& request) {
  if (!FitsWrite(request)) return 0;
  return WriteI2C(control, kBdaVendorPropertySet, kPropBdaI2C, request) ? 1 : 0;
}

int bdareg_RegRead(platform::KsFilterControl& control, RegRequest& request, BdaRegisterForm form) {
  if (!ValidLength(request.length)) return 0;
  if (form == BdaRegisterForm::k16Bit) {
    const uint32_t select = static_cast<uint32_t>(request.address) << 8 | request.length;
    if (!ShortSet(control, kBdaVendorPropertySet, kPropRegisterAddress, select)) return 0;
    uint32_t value = 0;
    if (!ShortCall(control, kBdaVendorPropertySet, kPropRegisterValue, kGet, value)) return 0;
    request.value = value;
    return 1;
  }
  I2CRequest i2c;
  i2c.slave = kBdaRegisterSlave;
  i2c.subaddress[0] = static_cast<uint8_t>(request.address & 0xFF);
  i2c.subaddress_length = 1;
  i2c.data_length = request.length;
  if (bdai2c_Read(control, i2c) == 0) return 0;
  uint32_t value = 0;
  for (size_t i = 0; i < request.length; ++i)
    value |= static_cast<uint32_t>(i2c.data[i]) << (8 * i);
  request.value = value;
  return 1;
}

int bdareg_RegWrite(platform::KsFilterControl& control, const RegRequest& request,
                    BdaRegisterForm form) {
  if (!ValidLength(request.length)) return 0;
  if (form == BdaRegisterForm::k16Bit) {
    const uint32_t select = static_cast<uint32_t>(request.address) << 8 | request.length;
    if (!ShortSet(control, kBdaVendorPropertySet, kPropRegisterAddress, select)) return 0;
    return ShortSet(control, kBdaVendorPropertySet, kPropRegisterValue, request.value) ? 1 : 0;
  }
  std::array<uint8_t, 5> payload{};
  payload[0] = static_cast<uint8_t>(request.address & 0xFF);
  for (size_t i = 0; i < request.length; ++i)
    payload[1 + i] = static_cast<uint8_t>(request.value >> (8 * i));
  LongBlock block =
      BuildLongBlock(kBdaVendorPropertySet, kPropBdaI2C, kSet, kBdaRegisterSlave,
                     std::span<const uint8_t>(payload.data(), request.length + 1u), {}, 0);
  return Call(control, block) ? 1 : 0;
}

}  // namespace vendorlib
