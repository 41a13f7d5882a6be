/*
 * Turns register and I2C requests into vendor property calls on a capture filter, for two property
 * sets. A short block carries one 32-bit value and a long block carries a slave, lengths and
 * payload bytes; the filter answers in the block it was given. Most register access takes two
 * calls, first the address and width, then the value, so another register access to the same
 * device must not come between them. The free functions hold no state, and the two transport
 * classes at the end pass their filter to them.
 */
#include "vendorlib/property_transport.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/vendor_property_block.h"

namespace vendorlib {

const platform::Guid kVendorVideoPropertySet =
    platform::Guid::Parse("{85548EFB-86C8-4E57-B2FA-802B1B86C2AA}").value_or(platform::Guid{});
const platform::Guid kBdaVendorPropertySet =
    platform::Guid::Parse("{846A4C4E-76D8-42EC-A333-121F365A4DA8}").value_or(platform::Guid{});

namespace {

using platform::Status;

constexpr uint32_t kGet = platform::kVendorPropertyGet;
constexpr uint32_t kSet = platform::kVendorPropertySet;
// Byte offsets of little-endian 32-bit fields. Offset 24 serves both block forms, with a different
// meaning in each.
constexpr size_t kValueOffset = 24;  // short block value; long block slave
constexpr size_t kCountOffset = 28;
constexpr size_t kReadLengthOffset = 32;

using platform::GetLe32;
using platform::PutLe32;

// One call with `block` as both the request and the answer.
Status Call(platform::CaptureFilter& control, std::span<uint8_t> block) {
  return control.VendorProperty(block);
}

void PutHeader(std::span<uint8_t> block, const platform::Guid& set, uint32_t id, uint32_t flags) {
  platform::PutVendorPropertyHeader(block, {set, id, flags});
}

// A short-block call; a get returns the value field through `value`.
Status ShortCall(platform::CaptureFilter& control, const platform::Guid& set, uint32_t id,
                 uint32_t flags, uint32_t& value) {
  std::array<uint8_t, kShortBlockSize> block{};
  PutHeader(block, set, id, flags);
  // Sent for a get as well, where the callers pass 0.
  PutLe32(std::span(block).subspan(kValueOffset), value);
  // A failed call returns before the value is touched, so the caller's variable keeps what it
  // held.
  if (Status called = Call(control, block); !called) return called;
  value = GetLe32(std::span(block).subspan(kValueOffset));
  return Status();
}

// Takes the value by copy, because ShortCall reads the field back after a set too; whatever the
// filter leaves there ends in this copy.
Status ShortSet(platform::CaptureFilter& control, const platform::Guid& set, uint32_t id,
                uint32_t value) {
  return ShortCall(control, set, id, kSet, value);
}

using LongBlock = std::array<uint8_t, kLongBlockSize>;

// The long block: slave, payload count, read length, then the payload bytes.
LongBlock BuildLongBlock(const platform::Guid& set, uint32_t id, uint32_t flags, uint8_t slave,
                         std::span<const uint8_t> first, std::span<const uint8_t> second,
                         uint8_t read_length) {
  // Starts zeroed, so payload bytes that are not filled go out as 0.
  LongBlock block{};
  PutHeader(block, set, id, flags);
  PutLe32(std::span(block).subspan(kValueOffset), slave);
  // Counts only the bytes sent: a write with a 1-byte sub-address and 4 data bytes gives 5, a read
  // with the same sub-address gives 1 and states its 4 bytes in the read length.
  PutLe32(std::span(block).subspan(kCountOffset),
          static_cast<uint32_t>(first.size() + second.size()));
  PutLe32(std::span(block).subspan(kReadLengthOffset), read_length);
  // The second part follows the first without a gap. Nothing here checks the room, so callers must
  // have tested the lengths beforehand.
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

// In a read the sub-address goes out and the data come back in the same payload area, so each has
// to fit alone, not their sum.
bool FitsRead(const I2CRequest& request) {
  return request.subaddress_length <= kLongBlockPayload && request.data_length <= kLongBlockPayload;
}
// In a write both parts lie in the payload together, so the sum is what counts.
bool FitsWrite(const I2CRequest& request) {
  return size_t{request.subaddress_length} + request.data_length <= kLongBlockPayload;
}
bool ValidLength(uint8_t length) {
  return length >= 1 && length <= 4;
}

// The answer's data start at the payload offset, where the sub-address stood in the request.
// Relies on FitsRead having passed for the length.
void CopyReadData(const LongBlock& block, I2CRequest& request) {
  std::copy_n(block.begin() + kLongBlockPayloadOffset, request.data_length, request.data);
}

// Serves both property sets, which differ only in set and id. The slave is cut to its low byte,
// and the read length is 0 because nothing comes back.
Status WriteI2C(platform::CaptureFilter& control, const platform::Guid& set, uint32_t id,
                const I2CRequest& request) {
  LongBlock block = BuildLongBlock(set, id, kSet, static_cast<uint8_t>(request.slave & 0xFF),
                                   Subaddress(request), Data(request), 0);
  return Call(control, block);
}

}  // namespace

// Lengths other than 2 and 4 are treated as one byte, so 3 gives 1 and so does 0.
uint32_t VendorVideoWidthCode(uint8_t length) {
  return length == 2 || length == 4 ? length : 1;
}

Status sysreg_RegRead(platform::CaptureFilter& control, RegRequest& request) {
  // The low address byte goes above the width code: address 0x010A with length 2 gives 0x0A02.
  // Higher address bits are dropped.
  const uint32_t select = (request.address & 0xFFu) << 8 | VendorVideoWidthCode(request.length);
  // The value property carries no address of its own, so this call must succeed first; otherwise
  // the read would concern whatever register was selected before.
  if (Status s = ShortSet(control, kVendorVideoPropertySet, kPropRegisterAddress, select); !s)
    return s;
  uint32_t value = 0;
  if (Status s = ShortCall(control, kVendorVideoPropertySet, kPropRegisterValue, kGet, value); !s)
    return s;
  // Reached only when both calls succeeded. The full 32-bit answer is stored, not cut to the
  // requested length.
  request.value = value;
  return Status();
}

Status sysreg_RegWrite(platform::CaptureFilter& control, const RegRequest& request) {
  const uint32_t select = (request.address & 0xFFu) << 8 | VendorVideoWidthCode(request.length);
  if (Status s = ShortSet(control, kVendorVideoPropertySet, kPropRegisterAddress, select); !s)
    return s;
  return ShortSet(control, kVendorVideoPropertySet, kPropRegisterValue, request.value);
}

// Needs two calls: a set that hands over slave, sub-address and read length, then a get under
// another property id that fetches the bytes.
Status sysi2c_Read(platform::CaptureFilter& control, I2CRequest& request) {
  if (!FitsRead(request)) return Status::DoesNotFit();
  const uint8_t slave = static_cast<uint8_t>(request.slave & 0xFF);
  LongBlock block = BuildLongBlock(kVendorVideoPropertySet, kPropVendorI2CReadRequest, kSet, slave,
                                   Subaddress(request), {}, request.data_length);
  if (Status s = Call(control, block); !s) return s;
  // The block is used again for the get, so the slave, lengths and payload of the first call are
  // wiped and the header is rewritten with the new id and direction.
  std::fill(block.begin() + kValueOffset, block.end(), uint8_t{0});
  PutHeader(block, kVendorVideoPropertySet, kPropVendorI2CData, kGet);
  if (Status s = Call(control, block); !s) return s;
  CopyReadData(block, request);
  return Status();
}

Status sysi2c_Write(platform::CaptureFilter& control, const I2CRequest& request) {
  if (!FitsWrite(request)) return Status::DoesNotFit();
  return WriteI2C(control, kVendorVideoPropertySet, kPropVendorI2CData, request);
}

// Unlike the vendor video set, one get does it all: the block carries the sub-address out and
// brings the data back.
Status bdai2c_Read(platform::CaptureFilter& control, I2CRequest& request) {
  if (!FitsRead(request)) return Status::DoesNotFit();
  const uint8_t slave = static_cast<uint8_t>(request.slave & 0xFF);
  LongBlock block = BuildLongBlock(kBdaVendorPropertySet, kPropBdaI2C, kGet, slave,
                                   Subaddress(request), {}, request.data_length);
  if (Status s = Call(control, block); !s) return s;
  CopyReadData(block, request);
  return Status();
}

Status bdai2c_Write(platform::CaptureFilter& control, const I2CRequest& request) {
  if (!FitsWrite(request)) return Status::DoesNotFit();
  return WriteI2C(control, kBdaVendorPropertySet, kPropBdaI2C, request);
}

Status bdareg_RegRead(platform::CaptureFilter& control, RegRequest& request, BdaRegisterForm form) {
  // The value field holds four bytes, so longer requests are refused, as is length 0, before any
  // call is made.
  if (!ValidLength(request.length)) return Status::DoesNotFit();
  if (form == BdaRegisterForm::k16Bit) {
    // Keeps all 16 address bits, unlike the vendor video form: address 0x1234 with length 2 gives
    // 0x123402.
    const uint32_t select = static_cast<uint32_t>(request.address) << 8 | request.length;
    if (Status s = ShortSet(control, kBdaVendorPropertySet, kPropRegisterAddress, select); !s)
      return s;
    uint32_t value = 0;
    if (Status s = ShortCall(control, kBdaVendorPropertySet, kPropRegisterValue, kGet, value); !s)
      return s;
    request.value = value;
    return Status();
  }
  // In the 8-bit form a register is an I2C read from a fixed slave, with the low address byte as
  // its sub-address.
  I2CRequest i2c;
  i2c.slave = kBdaRegisterSlave;
  i2c.subaddress[0] = static_cast<uint8_t>(request.address & 0xFF);
  i2c.subaddress_length = 1;
  i2c.data_length = request.length;
  if (Status read = bdai2c_Read(control, i2c); !read) return read;
  uint32_t value = 0;
  // The lowest byte comes first: data 0x34, 0x12 with length 2 give 0x1234. Bytes beyond the
  // length stay 0.
  for (size_t i = 0; i < request.length; ++i)
    value |= static_cast<uint32_t>(i2c.data[i]) << (8 * i);
  request.value = value;
  return Status();
}

Status bdareg_RegWrite(platform::CaptureFilter& control, const RegRequest& request,
                       BdaRegisterForm form) {
  if (!ValidLength(request.length)) return Status::DoesNotFit();
  if (form == BdaRegisterForm::k16Bit) {
    const uint32_t select = static_cast<uint32_t>(request.address) << 8 | request.length;
    if (Status s = ShortSet(control, kBdaVendorPropertySet, kPropRegisterAddress, select); !s)
      return s;
    return ShortSet(control, kBdaVendorPropertySet, kPropRegisterValue, request.value);
  }
  // Room for one address byte and at most four value bytes, which the length check above
  // guarantees.
  std::array<uint8_t, 5> payload{};
  payload[0] = static_cast<uint8_t>(request.address & 0xFF);
  // Mirrors the byte order of the read: address 0x0A, value 0x1234 and length 2 send 0x0A, 0x34,
  // 0x12, which is length + 1 bytes.
  for (size_t i = 0; i < request.length; ++i)
    payload[1 + i] = static_cast<uint8_t>(request.value >> (8 * i));
  LongBlock block =
      BuildLongBlock(kBdaVendorPropertySet, kPropBdaI2C, kSet, kBdaRegisterSlave,
                     std::span<const uint8_t>(payload.data(), request.length + 1u), {}, 0);
  return Call(control, block);
}

namespace {

// The BDA form of a register request: the 8-bit form when the chip's register 0x0A reads
// below 0xA0 or the address is below 256, the 16-bit form otherwise.
BdaRegisterForm ChooseBdaForm(platform::CaptureFilter& filter, uint16_t address) {
  constexpr uint16_t kBdaChipRegister = 0x0A;
  // The value starts at 0 and a failed read leaves it so, which is why the result of the read can
  // be ignored: a chip that does not answer gets the 8-bit form.
  RegRequest chip{kBdaChipRegister, 1, 0};
  (void)bdareg_RegRead(filter, chip, BdaRegisterForm::k8Bit);
  // With a chip value of 0xA1, address 0x0120 takes the 16-bit form and 0x0020 the 8-bit one; with
  // 0x9F both take the 8-bit form.
  return chip.value < 0xA0 || address < 256 ? BdaRegisterForm::k8Bit : BdaRegisterForm::k16Bit;
}

class VendorVideoTransport final : public FilterTransport {
 public:
  using FilterTransport::FilterTransport;

  Status RegRead(const TransportContext&, RegRequest& request) override {
    return sysreg_RegRead(filter(), request);
  }
  Status RegWrite(const TransportContext&, const RegRequest& request) override {
    return sysreg_RegWrite(filter(), request);
  }
  Status I2CRead(const TransportContext&, I2CRequest& request) override {
    return sysi2c_Read(filter(), request);
  }
  Status I2CWrite(const TransportContext&, const I2CRequest& request) override {
    return sysi2c_Write(filter(), request);
  }
};

// Register access asks the chip for its form anew on each request, which costs one extra I2C read,
// and nothing about the chip is remembered between requests.
class BdaVendorTransport final : public FilterTransport {
 public:
  using FilterTransport::FilterTransport;

  Status RegRead(const TransportContext&, RegRequest& request) override {
    return bdareg_RegRead(filter(), request, ChooseBdaForm(filter(), request.address));
  }
  Status RegWrite(const TransportContext&, const RegRequest& request) override {
    // The form is settled before the write begins, so the chip read cannot fall between the
    // address and value calls of the 16-bit form.
    return bdareg_RegWrite(filter(), request, ChooseBdaForm(filter(), request.address));
  }
  // I2C requests name their slave and sub-address themselves, so no register form has to be
  // chosen.
  Status I2CRead(const TransportContext&, I2CRequest& request) override {
    return bdai2c_Read(filter(), request);
  }
  Status I2CWrite(const TransportContext&, const I2CRequest& request) override {
    return bdai2c_Write(filter(), request);
  }
};

}  // namespace

std::shared_ptr<ChipTransport> MakeVendorVideoTransport(
    std::shared_ptr<platform::CaptureFilter> filter) {
  return std::make_shared<VendorVideoTransport>(std::move(filter));
}

std::shared_ptr<ChipTransport> MakeBdaVendorTransport(
    std::shared_ptr<platform::CaptureFilter> filter) {
  return std::make_shared<BdaVendorTransport>(std::move(filter));
}

}  // namespace vendorlib
