/*
 * Reaches three extension units of a capture device through a KS filter control: the native unit,
 * the 2595 unit and the block unit, each with its own command layout. The custom-command entry
 * points pick the unit by XuKind and hand over its node, while register, I2C and memory access
 * have functions of their own. Those returning int give 1 for done and 0 for failed. Order
 * matters: a length is set before a variable-length native transfer, an address goes before its
 * value, and 2595 memory is unlocked before a write and restored after it.
 */
#include "vendorlib/xu_transport.h"

#include <algorithm>
#include <cstring>

#include "vendorlib/ks_node.h"

namespace vendorlib {
namespace {

// Native extension-unit selectors.
constexpr uint32_t kSelLength = 1;
constexpr uint32_t kSelRegRead = 2;
constexpr uint32_t kSelRegWrite = 3;
constexpr uint32_t kSelI2cRead = 4;
constexpr uint32_t kSelI2cWrite = 5;
constexpr uint32_t kSelXdataRead = 10;
constexpr uint32_t kSelXdataWrite = 11;
// Selectors 20 to 30 carry a fixed 32-byte block and go out without a length-control set;
// selectors 2 to 11 need the length set first.
constexpr uint32_t kSelI2cReadEx = 20;
constexpr uint32_t kSelI2cWriteEx = 21;
constexpr uint32_t kSelXdataExRead = 26;
constexpr uint32_t kSelXdataExWrite = 27;
constexpr uint32_t kSelCustomRead = 29;
constexpr uint32_t kSelCustomWrite = 30;

// Address of the native unit's I2C status register and its failure bit.
constexpr uint16_t kI2cStatusAddress = 5;
constexpr uint32_t kI2cStatusFailed = 0x10;

// Largest register access that fits a RegRequest's value.
constexpr uint8_t kMaxRegLength = 4;
// Limits of the extended I2C payload.
constexpr size_t kMaxExReadSubaddress = 27;
// Five bytes of the 32 are taken by the rest of the payload, which leaves 27 for sub-address and
// data together.
constexpr size_t kMaxExWritePayload = 27;
// The reply's first byte is its count, so at most 31 data bytes follow.
constexpr uint8_t kMaxExReplyBytes = 31;

using Block32 = std::array<uint8_t, 32>;

// Takes results the HRESULT way, where every non-negative code is a success. The memory protocol
// below is stricter and accepts kSOk alone.
bool Succeeded(int32_t result) {
  return result >= 0;
}

uint8_t Low(uint32_t value) {
  return static_cast<uint8_t>(value);
}
uint8_t High(uint32_t value) {
  return static_cast<uint8_t>(value >> 8);
}

// The bytes 34 12 give 0x1234. Bytes after the fourth are ignored, which keeps the shift at 24 or
// less.
uint32_t ValueFromBytes(std::span<const uint8_t> bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes.size() && i < 4; ++i)
    value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return value;
}

// `length` must be at most 4, or the shift reaches the width of the value; the public register
// functions check this first.
void ValueToBytes(uint32_t value, uint8_t length, uint8_t* out) {
  for (uint8_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

int32_t NativeSet(platform::KsFilterControl& control, uint32_t node_id, uint32_t selector,
                  std::span<uint8_t> data) {
  return XuTransfer(control, kNativeXuGuid, selector, XuDirection::kSet, node_id, data);
}

int32_t NativeGet(platform::KsFilterControl& control, uint32_t node_id, uint32_t selector,
                  std::span<uint8_t> data) {
  return XuTransfer(control, kNativeXuGuid, selector, XuDirection::kGet, node_id, data);
}

// Protects the 4-byte value buffers and the spans cut to `request.length`, so it has to run before
// any command is built.
bool FitsRegRequest(const RegRequest& request) {
  return request.length <= kMaxRegLength;
}

// The two counts become memcpy lengths on the request's own arrays, so nothing may be copied
// before this check.
bool FitsI2cRequest(const I2CRequest& request) {
  return request.subaddress_length <= sizeof request.subaddress &&
         request.data_length <= sizeof request.data;
}

uint8_t EndConditionBit(const I2CRequest& request) {
  return (request.flags & I2CRequest::kFlagEndCondition) != 0 ? 1 : 0;
}

// ---- Native register generations ----

// XU_XDATA_EX_READ; true when the value was read.
bool XdataExRead(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                 const Trace& trace) {
  // Address 0x1234 with length 2 starts the block as 34 12 02, with zeros behind.
  Block32 block{Low(request.address), High(request.address), request.length};
  if (!Succeeded(NativeSet(control, node_id, kSelXdataExRead, block))) return false;
  // The block is used again for the reply, so the command bytes are wiped first.
  block.fill(0);
  const bool ok = Succeeded(NativeGet(control, node_id, kSelXdataExRead, block));
  const uint32_t value = ok ? ValueFromBytes(std::span(block).first(request.length)) : 0;
  trace(ok ? "vidxu_RegRead XU_XDATA_EX_READ Get Index:0x%04x  Len:%x -> 0x%x OK"
           : "vidxu_RegRead XU_XDATA_EX_READ Get Index:0x%04x  Len:%x -> 0x%x Fail",
        request.address, request.length, value);
  // On failure the caller's value stays untouched; the zero goes to the trace alone.
  if (ok) request.value = value;
  return ok;
}

// Tells vidxu_RegRead and vidxu_RegWrite how to go on: kDone ends with success, kFallBack tries
// the oldest generation after a failed transfer, and kStop ends with failure because the length
// control was refused.
enum class Step { kDone, kFallBack, kStop };

// XU_XDATA_READ with its length control.
Step XdataRead(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
               const Trace& trace) {
  // Three is the size of the command below. The oldest generation depends on the same control, so
  // a refusal stops the access.
  if (vidxu_SetLength(control, node_id, 3) == 0) return Step::kStop;
  uint8_t command[3] = {Low(request.address), High(request.address), request.length};
  int32_t result = NativeSet(control, node_id, kSelXdataRead, command);
  if (!Succeeded(result)) {
    trace("vidxu_RegRead XU_XDATA_READ Set Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
          request.length, static_cast<uint32_t>(result));
  } else {
    // All four bytes go into the value, so the ones the device does not fill must be zero: a
    // 2-byte reply of 34 12 reads 0x00001234.
    std::array<uint8_t, kMaxRegLength> value{};
    result = NativeGet(control, node_id, kSelXdataRead, std::span(value).first(request.length));
    if (Succeeded(result)) {
      request.value = ValueFromBytes(value);
      trace("vidxu_RegRead XU_XDATA_READ Get Index:0x%04x  Len:%x -> 0x%08x OK", request.address,
            request.length, request.value);
    } else {
      trace("vidxu_RegRead XU_XDATA_READ Get Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
            request.length, static_cast<uint32_t>(result));
    }
  }
  // Both branches meet here, so the control is put back to 1 before an older form sets its own
  // length. The result of the reset is ignored.
  vidxu_SetLength(control, node_id, 1);
  return Succeeded(result) ? Step::kDone : Step::kFallBack;
}

// XU_REG_READ with its length control; 1 when the value was read.
int RegReadOldest(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                  const Trace& trace) {
  // This form sends one address byte, the low one, and the length, hence two.
  if (vidxu_SetLength(control, node_id, 2) == 0) return 0;
  uint8_t command[2] = {Low(request.address), request.length};
  bool ok = Succeeded(NativeSet(control, node_id, kSelRegRead, command));
  if (!ok) {
    trace("vidxu_RegRead XU_REG_READ Set Index:0x%08x  Len:%x -> Fail", request.address,
          request.length);
  } else {
    std::array<uint8_t, kMaxRegLength> value{};
    ok =
        Succeeded(NativeGet(control, node_id, kSelRegRead, std::span(value).first(request.length)));
    if (ok) {
      request.value = ValueFromBytes(value);
      trace("vidxu_RegRead XU_REG_READ Get Index:0x%08x  Len:%x -> 0x%08x OK", request.address,
            request.length, request.value);
    } else {
      trace("vidxu_RegRead XU_REG_READ Get Index:0x%08x  Len:%x -> Fail", request.address,
            request.length);
    }
  }
  // Reached after a failed set or get too, as in XdataRead.
  vidxu_SetLength(control, node_id, 1);
  return ok ? 1 : 0;
}

// XU_XDATA_WRITE with its length control.
Step XdataWrite(platform::KsFilterControl& control, uint32_t node_id, const RegRequest& request,
                const Trace& trace) {
  // Three header bytes plus the data: 0xABCD written as 2 bytes to 0x1234 has length 5 and goes
  // out as 34 12 02 CD AB.
  const uint8_t length = static_cast<uint8_t>(request.length + 3);
  if (vidxu_SetLength(control, node_id, length) == 0) return Step::kStop;
  std::array<uint8_t, kMaxRegLength + 3> command{Low(request.address), High(request.address),
                                                 request.length};
  ValueToBytes(request.value, request.length, command.data() + 3);
  const int32_t result =
      NativeSet(control, node_id, kSelXdataWrite, std::span(command).first(length));
  if (Succeeded(result)) {
    trace("vidxu_RegWrite XU_XDATA_WRITE Index:0x%04x  Len:%x OK", request.address, request.length);
  } else {
    trace("vidxu_RegWrite XU_XDATA_WRITE Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
          request.length, static_cast<uint32_t>(result));
  }
  vidxu_SetLength(control, node_id, 1);
  // The decision was made by the transfer above; a failed length reset does not turn a finished
  // write into a fallback.
  return Succeeded(result) ? Step::kDone : Step::kFallBack;
}

// XU_REG_WRITE with its length control; 1 when written.
int RegWriteOldest(platform::KsFilterControl& control, uint32_t node_id, const RegRequest& request,
                   const Trace& trace) {
  // One address byte and the length come before the data, so the same 2-byte value makes a 4-byte
  // command.
  const uint8_t length = static_cast<uint8_t>(request.length + 2);
  if (vidxu_SetLength(control, node_id, length) == 0) return 0;
  std::array<uint8_t, kMaxRegLength + 2> command{Low(request.address), request.length};
  ValueToBytes(request.value, request.length, command.data() + 2);
  const bool ok =
      Succeeded(NativeSet(control, node_id, kSelRegWrite, std::span(command).first(length)));
  // Reset before the outcome is looked at, so that success and failure both pass here.
  vidxu_SetLength(control, node_id, 1);
  if (!ok) {
    trace("vidxu_RegWite  XU_REG_WRITE Index:0x%08x  Len:%x -> Fail", request.address,
          request.length);
    return 0;
  }
  trace("vidxu_RegWrite  XU_REG_WRITE Index:0x%08x  Len:%x -> 0x%08x OK", request.address,
        request.length, request.value);
  return 1;
}

// ---- Native I2C ----

// The 32-byte extended I2C payload; `write` appends the data bytes.
Block32 ExtendedI2cPayload(const I2CRequest& request, bool write) {
  // Byte 0 stays zero. Slave 0x42, sub-address 10 20, data AA and no end condition make a write
  // payload of 00 42 00 02 10 20 01 AA.
  Block32 payload{};
  const size_t sub_length = request.subaddress_length;
  payload[1] = Low(request.slave);
  payload[2] = EndConditionBit(request);
  payload[3] = request.subaddress_length;
  std::memcpy(payload.data() + 4, request.subaddress, sub_length);
  // The count follows the sub-address directly, so its place moves with it; 27 sub-address bytes
  // put it at 31, the last index.
  payload[4 + sub_length] = request.data_length;
  // Sub-address and data of 27 bytes together end exactly at byte 32, which is why vidxu_I2cWrite
  // checks their sum first.
  if (write) std::memcpy(payload.data() + 5 + sub_length, request.data, request.data_length);
  return payload;
}

// Reads the I2C status register; false when the last legacy transfer was refused, and also
// when the status cannot be read, since nothing then says that the transfer was done (the HID
// transport treats an unreadable status the same way).
bool LegacyI2cStatusOk(platform::KsFilterControl& control, uint32_t node_id, const Trace& trace) {
  // One byte is read through the normal register path, with all its generations. That path does no
  // I2C, so the check cannot call itself.
  RegRequest status{kI2cStatusAddress, 1, 0};
  if (vidxu_RegRead(control, node_id, status, trace) == 0) return false;
  return (status.value & kI2cStatusFailed) == 0;
}

// The 3-byte read command cannot hold a sub-address, so it is sent ahead as a write without data.
// The command, the get and the status check follow.
int LegacyI2cRead(platform::KsFilterControl& control, uint32_t node_id, I2CRequest& request,
                  const Trace& trace) {
  if (request.subaddress_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    // Works on a copy, since the caller's `data_length` is needed again for the read.
    I2CRequest address_only = request;
    address_only.data_length = 0;
    if (vidxu_I2cWrite(control, node_id, address_only, trace) == 0) return 0;
  }
  // Must come after the address write, which can leave the length control at 1.
  if (vidxu_SetLength(control, node_id, 3) == 0) return 0;
  uint8_t command[3] = {Low(request.slave), request.data_length, 1};
  bool ok = Succeeded(NativeSet(control, node_id, kSelI2cRead, command));
  if (ok) {
    // Fills the caller's buffer directly, so the data may have changed even if the status check
    // then reports failure.
    ok = Succeeded(NativeGet(control, node_id, kSelI2cRead,
                             std::span(request.data).first(request.data_length)));
  }
  vidxu_SetLength(control, node_id, 1);
  if (!ok) return 0;
  return LegacyI2cStatusOk(control, node_id, trace) ? 1 : 0;
}

int LegacyI2cWrite(platform::KsFilterControl& control, uint32_t node_id, const I2CRequest& request,
                   const Trace& trace) {
  const size_t sub_length = request.subaddress_length;
  // Three header bytes come first. The 27-byte limit in vidxu_I2cWrite keeps this at 30 or less,
  // so the cast to one byte loses nothing.
  const size_t length = sub_length + request.data_length + 3;
  if (vidxu_SetLength(control, node_id, static_cast<uint8_t>(length)) == 0) return 0;
  std::array<uint8_t, sizeof request.subaddress + sizeof request.data + 3> command{};
  command[0] = Low(request.slave);
  command[1] = static_cast<uint8_t>(sub_length + request.data_length);
  // The end-condition flag matters only for a write without data, such as the address write of
  // LegacyI2cRead; with data this byte is 1.
  command[2] = request.data_length != 0 ? 1 : EndConditionBit(request);
  size_t at = 3;
  if (sub_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    std::memcpy(command.data() + at, request.subaddress, sub_length);
    at += sub_length;
  }
  std::memcpy(command.data() + at, request.data, request.data_length);
  const bool ok =
      Succeeded(NativeSet(control, node_id, kSelI2cWrite, std::span(command).first(length)));
  vidxu_SetLength(control, node_id, 1);
  // A refused set needs no status check; an accepted one still depends on the status register.
  if (!ok) return 0;
  return LegacyI2cStatusOk(control, node_id, trace) ? 1 : 0;
}

// ---- 2595 command blocks ----

constexpr uint32_t kSel2595Command = 2;

// The block comes by value, so callers can pass a braced list and the transfer works on a copy.
int32_t Set2595(platform::KsFilterControl& control, uint32_t node_id, Block32 block) {
  return XuTransfer(control, kXu2595Guid, kSel2595Command, XuDirection::kSet, node_id, block);
}

int32_t Get2595(platform::KsFilterControl& control, uint32_t node_id, Block32& block) {
  // Also gives the reply its first values, because the callers pass a block they have not
  // initialised.
  block.fill(0);
  return XuTransfer(control, kXu2595Guid, kSel2595Command, XuDirection::kGet, node_id, block);
}

// An I2C block of the 2595 unit: {command, data, 0, sub-address pair, slave, size flags}.
Block32 I2c2595Block(uint8_t command, uint8_t data, const I2CRequest& request) {
  // A two-byte sub-address is turned round: 12 34 puts 34 in byte 3 and 12 in byte 4. A shorter
  // one keeps the array order.
  const bool two_byte_address = request.subaddress_length >= 2;
  Block32 block{command, data};
  block[3] = two_byte_address ? request.subaddress[1] : request.subaddress[0];
  block[4] = two_byte_address ? request.subaddress[0] : request.subaddress[1];
  block[5] = Low(request.slave);
  // Bit 1 of each length becomes a flag: two data bytes set bit 0 and a two-byte sub-address sets
  // bit 4, so 2 and 2 give 0x11, while 1 and 1 give 0.
  block[6] = static_cast<uint8_t>(((request.data_length >> 1) & 1) |
                                  (((request.subaddress_length >> 1) & 1) << 4));
  return block;
}

// ---- 2595 memory protocol ----

constexpr uint32_t kSelMemControl = 1;
// The same selector number as kSel2595Command, but used on the fixed memory node and with 33-byte
// payloads.
constexpr uint32_t kSelMemData = 2;
// One leading command byte and a chunk of 32 data bytes.
constexpr size_t kMemPayloadSize = 33;
constexpr size_t kMemChunk = 32;
using MemPayload = std::array<uint8_t, kMemPayloadSize>;

// Success means exactly kSOk, so another non-negative code counts as a failure here, unlike with
// Succeeded.
bool MemSet(platform::KsFilterControl& control, uint32_t selector, MemPayload payload) {
  return XuTransfer(control, kXu2595Guid, selector, XuDirection::kSet, kXu2595MemoryNodeId,
                    payload) == platform::kSOk;
}

bool MemGet(platform::KsFilterControl& control, uint32_t selector, MemPayload& payload) {
  // The payload may be the query just sent or a new array without values; both start the get as
  // zeros.
  payload.fill(0);
  return XuTransfer(control, kXu2595Guid, selector, XuDirection::kGet, kXu2595MemoryNodeId,
                    payload) == platform::kSOk;
}

// A control-channel payload: the named bytes, then 0xFF to the end.
MemPayload ControlPayload(std::initializer_list<uint8_t> bytes) {
  MemPayload payload;
  // The padding is 0xFF and not zero, so a short last data chunk is filled up with 0xFF as well.
  payload.fill(0xFF);
  std::copy(bytes.begin(), bytes.end(), payload.begin());
  return payload;
}

// One set names the register and the get brings its value in byte 0. Register 0x0109 goes out as
// F2 09 01. On failure `value` is left alone.
bool ReadControlRegister(platform::KsFilterControl& control, uint16_t reg, uint8_t& value) {
  if (!MemSet(control, kSelMemControl, ControlPayload({0xF2, Low(reg), High(reg)}))) return false;
  MemPayload reply;
  if (!MemGet(control, kSelMemControl, reply)) return false;
  value = reply[0];
  return true;
}

// The first set selects the register and the second carries the value, which is not sent if the
// first fails. Writing 0x20 to 0xBF76 sends F0 76 BF, then F1 20 00.
bool WriteControlRegister(platform::KsFilterControl& control, uint16_t reg, uint8_t value) {
  return MemSet(control, kSelMemControl, ControlPayload({0xF0, Low(reg), High(reg)})) &&
         MemSet(control, kSelMemControl, ControlPayload({0xF1, value, 0}));
}

// Address form of the memory read: 1 (form A), 2 (form B) or 0; false on a failed transfer.
bool QueryAddressForm(platform::KsFilterControl& control, uint8_t& form) {
  // The array is both query and reply. Byte 1 of the reply names the form, and values other than 1
  // and 2 count as form 0.
  MemPayload query{0x07, 0x07};
  if (!MemSet(control, kSelMemData, query) || !MemGet(control, kSelMemData, query)) return false;
  form = (query[1] == 1 || query[1] == 2) ? query[1] : 0;
  return true;
}

bool ReadMemoryByte(platform::KsFilterControl& control, uint8_t form, uint16_t address,
                    uint8_t& value) {
  // The forms differ in where 0x04 stands: address 0x1234 is 04 34 12 in form 1 and 34 04 12 in
  // form 2. For form 0 the command stays all zero.
  MemPayload command{};
  if (form == 1) command = {0x04, Low(address), High(address)};
  if (form == 2) command = {Low(address), 0x04, High(address)};
  if (!MemSet(control, kSelMemData, command) || !MemGet(control, kSelMemData, command))
    return false;
  // The byte read is at index 1 here, whereas a control register answers at index 0.
  value = command[1];
  return true;
}

// Saved control registers of the memory write.
struct MemoryUnlock {
  uint8_t reg_bf76 = 0;
  uint8_t reg_109 = 0;
  uint8_t reg_107 = 0;
};

// Each register is saved before it is changed. If 0xBF76 or 0x109 cannot be read, the unlock ends
// before that register is written.
bool UnlockMemory(platform::KsFilterControl& control, MemoryUnlock& saved) {
  if (!ReadControlRegister(control, 0xBF76, saved.reg_bf76)) return false;
  if (!WriteControlRegister(control, 0xBF76, 0x20)) return false;
  if (!ReadControlRegister(control, 0x109, saved.reg_109)) return false;
  // Keeps bits 0 to 3 and 6, sets bits 5 and 7 and clears bit 4: a saved 0xF3 becomes 0xE3.
  if (!WriteControlRegister(control, 0x109, static_cast<uint8_t>((saved.reg_109 & 0x4F) | 0xA0))) {
    return false;
  }
  // A failed read of 0x107 leaves its saved value 0: bit 0 is cleared all the same and the
  // restore writes 0.
  if (!ReadControlRegister(control, 0x107, saved.reg_107)) saved.reg_107 = 0;
  return WriteControlRegister(control, 0x107, static_cast<uint8_t>(saved.reg_107 & 0xFE));
}

// Needs the values saved by a finished UnlockMemory. The first refused write ends the chain, and
// xu2595_MemWrite then reports failure even if the data went through.
bool RestoreMemoryLock(platform::KsFilterControl& control, const MemoryUnlock& saved) {
  return WriteControlRegister(control, 0xBF76, saved.reg_bf76) &&
         WriteControlRegister(control, 0x107, saved.reg_107) &&
         WriteControlRegister(control, 0x109, saved.reg_109);
}

// One write attempt: address, data in 32-byte transfers (the last may be shorter), length,
// start.
bool MemoryWriteAttempt(platform::KsFilterControl& control, uint16_t address,
                        std::span<const uint8_t> bytes) {
  if (!MemSet(control, kSelMemControl, ControlPayload({0x00, Low(address), High(address)}))) {
    return false;
  }
  // 70 bytes go out as 32, 32 and 6. The test for 0 makes an empty write still send one data
  // payload.
  for (size_t at = 0; at < bytes.size() || at == 0; at += kMemChunk) {
    MemPayload data = ControlPayload({0x01});
    const size_t chunk = std::min(kMemChunk, bytes.size() - at);
    // Data starts at index 1, behind the 0x01 command byte.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk, data.begin() + 1);
    if (!MemSet(control, kSelMemControl, data)) return false;
  }
  // This is the total and not the last chunk: 70 bytes send 02 46 00. xu2595_MemWrite refuses more
  // than 0xFFFF bytes, so the cast keeps the whole count.
  const auto count = static_cast<uint16_t>(bytes.size());
  if (!MemSet(control, kSelMemControl, ControlPayload({0x02, Low(count), High(count)})))
    return false;
  // Sent only after every earlier set was accepted. Nothing is read back, so true means accepted
  // and not verified.
  return MemSet(control, kSelMemControl, ControlPayload({0x10}));
}

// ---- Block unit ----

constexpr uint32_t kSelBlockCommand = 1;
constexpr uint32_t kSelBlockData = 2;
constexpr size_t kBlockCommandSize = 30;
constexpr size_t kBlockDataSize = 256;
// A BlockRequest begins with five header bytes, and its data follows from here.
constexpr size_t kBlockDataOffset = 5;
constexpr uint8_t kMaxBlockRead = 32;
// The data of a custom write begins with two header bytes, so 30 more end at index 31.
constexpr uint8_t kMaxBlockWrite = 30;

// Request bytes 2 and 3 change places on the way, landing at 10 and 9, and the count goes to 14.
// `direction` is 0xD0 for a read and 0xD1 for a write.
std::array<uint8_t, kBlockCommandSize> BlockCommand(const BlockRequest& block, uint8_t direction) {
  std::array<uint8_t, kBlockCommandSize> command{};
  command[0] = 0xD4;
  command[3] = direction;
  command[5] = 0x08;
  command[7] = block[0];
  command[8] = block[1];
  command[9] = block[3];
  command[10] = block[2];
  command[14] = block[4];
  return command;
}

void TraceBlock(const Trace& trace, const char* routine, const BlockRequest& block) {
  for (size_t i = 0; i < block.size(); ++i) {
    trace("[%s] BlockDataBuf[%d]:0x%X", routine, static_cast<int>(i), block[i]);
  }
}

// ---- Custom commands ----

int NativeCustomRead(platform::KsFilterControl& control, uint32_t node_id, CustomCommand& command) {
  Block32 block;
  // The first 32 data bytes are the full command; the `command` field itself is not sent.
  std::memcpy(block.data(), command.data, block.size());
  if (!Succeeded(NativeSet(control, node_id, kSelCustomRead, block))) return 0;
  block.fill(0);
  // A refused get leaves nothing to report: the read fails rather than returning zeros.
  if (!Succeeded(NativeGet(control, node_id, kSelCustomRead, block))) return 0;
  // Done only once the reply is in, so a failed read keeps the caller's data. Reply byte 0 is
  // dropped and bytes 1 to 31 move to 0 to 30.
  std::memset(command.data, 0, sizeof command.data);
  std::memcpy(command.data, block.data() + 1, block.size() - 1);
  return 1;
}

int NativeCustomWrite(platform::KsFilterControl& control, uint32_t node_id,
                      const CustomCommand& command) {
  Block32 block;
  std::memcpy(block.data(), command.data, block.size());
  return Succeeded(NativeSet(control, node_id, kSelCustomWrite, block)) ? 1 : 0;
}

constexpr uint8_t kCmdMemory = 0xEE;
constexpr uint8_t kCmdF0 = 0xF0;
constexpr uint8_t kMaxMemRead = 32;
// Address and count take the first three data bytes, so 29 more end at index 31.
constexpr uint8_t kMaxMemWrite = 29;
// Used before the one repeat of a custom 2595 read transfer and after each failed memory write
// attempt.
constexpr uint32_t kRetryWaitMs = 50;
constexpr uint32_t kReplyWaitMs = 5;

// The high byte comes first in the custom command: 12 34 means 0x1234. The unit's own payloads
// take the low byte first.
uint16_t MemoryAddress(const CustomCommand& command) {
  return static_cast<uint16_t>(command.data[0] * 256 + command.data[1]);
}

int Custom2595MemRead(platform::KsFilterControl& control, CustomCommand& command) {
  const uint8_t count = command.data[2];
  if (count > kMaxMemRead) return 0;
  // Read into a local array, because a failure part way would otherwise leave the caller's command
  // half overwritten.
  std::array<uint8_t, kMaxMemRead> bytes{};
  if (xu2595_MemRead(control, MemoryAddress(command), std::span(bytes).first(count)) == 0) return 0;
  // Address and count are wiped too: after success the data starts at index 0.
  std::memset(command.data, 0, sizeof command.data);
  std::memcpy(command.data, bytes.data(), count);
  return 1;
}

// Commands 0x00 and 0x01 take the address high byte first and send it low byte first, so data 12
// 34 with command 0x01 becomes 01 34 12. Command 0xF0 passes one byte, and others send a zero
// block.
Block32 Custom2595ReadBlock(const CustomCommand& command) {
  switch (command.command) {
    case 0x00:
    case 0x01:
      return {command.command, command.data[1], command.data[0]};
    case kCmdF0:
      return {kCmdF0, command.data[0]};
    default:
      return {};
  }
}

// Memory reads branch off first. For the rest, the set and the get each have one repeat after 50
// ms, and the command data stays unchanged unless both succeed.
int Custom2595Read(platform::KsFilterControl& control, uint32_t node_id, CustomCommand& command,
                   platform::Clock& clock, const Trace& trace) {
  if (command.command == kCmdMemory) return Custom2595MemRead(control, command);
  const Block32 request = Custom2595ReadBlock(command);
  if (!Succeeded(Set2595(control, node_id, request))) {
    clock.SleepMs(kRetryWaitMs);
    if (!Succeeded(Set2595(control, node_id, request))) {
      trace("XU2595 ExRead put Retry Fail");
      return 0;
    }
  }
  // The reply is fetched by a separate get, so the unit has a short pause between the two
  // transfers.
  clock.SleepMs(kReplyWaitMs);
  Block32 reply;
  if (!Succeeded(Get2595(control, node_id, reply))) {
    clock.SleepMs(kRetryWaitMs);
    if (!Succeeded(Get2595(control, node_id, reply))) {
      trace("XU2595 Read get Retry Fail");
      return 0;
    }
  }
  trace("XU2595 ExRead OK Cmd:0x%02x Data[0-3]:0x%02x, 0x%02x, 0x%02x, 0x%02x", command.command,
        reply[0], reply[1], reply[2], reply[3]);
  std::memset(command.data, 0, sizeof command.data);
  // Reply bytes 1 and 2 are exchanged to give the value high byte first, like the address in the
  // request: 01 34 12 becomes 01 12 34.
  command.data[0] = reply[0];
  command.data[1] = reply[2];
  command.data[2] = reply[1];
  return 1;
}

int Custom2595MemWrite(platform::KsFilterControl& control, const CustomCommand& command,
                       platform::Clock& clock) {
  const uint8_t count = command.data[2];
  // Checked before the span is made, so that it does not run past the 32 data bytes.
  if (count > kMaxMemWrite) return 0;
  return xu2595_MemWrite(control, MemoryAddress(command), std::span(command.data + 3, count),
                         clock);
}

// Sends one block for 0xF0 and otherwise an address block followed by a value block. A refused
// block is not repeated, unlike in Custom2595Read.
int Custom2595Write(platform::KsFilterControl& control, uint32_t node_id,
                    const CustomCommand& command, platform::Clock& clock, const Trace& trace) {
  const uint8_t cmd = command.command;
  const uint8_t* data = command.data;
  if (cmd == kCmdMemory) return Custom2595MemWrite(control, command, clock);
  // The blocks to send in order; a failed block stops the sequence so that a value never goes
  // to a register other than the one the command selects.
  std::array<Block32, 2> blocks{};
  size_t block_count = 2;
  if (cmd == kCmdF0) {
    blocks[0] = {data[0], data[1]};
    block_count = 1;
  } else if (cmd == 0x00 || cmd == 0x01) {
    // Command 0x01 with data 12 34 AB CD sends 01 34 12 and then 03 CD AB, the same pair that
    // vidxu_2595_RegWrite uses.
    blocks[0] = {cmd, data[1], data[0]};
    blocks[1] = {static_cast<uint8_t>(cmd + 2), data[3], data[2]};
  } else {
    blocks[1] = {0x00, data[3], data[2]};
  }
  for (size_t i = 0; i < block_count; ++i) {
    if (!Succeeded(Set2595(control, node_id, blocks[i]))) {
      trace("XU2595 ExWrite Fail Cmd:0x%02x Addr:0x%02x 0x%02x", cmd, data[0], data[1]);
      return 0;
    }
  }
  // The trace shows the last block as it was sent, so the value bytes appear low byte first.
  const Block32& last = blocks[block_count - 1];
  trace("XU2595 ExWrite OK Cmd:0x%02x Addr:0x%02x 0x%02x Data[0-3]:0x%02x, 0x%02x, 0x%02x, 0x%02x",
        cmd, data[0], data[1], last[0], last[1], last[2], last[3]);
  return 1;
}

int BlockCustomRead(platform::KsFilterControl& control, uint32_t node_id, CustomCommand& command,
                    const Trace& trace) {
  // The request serves for both directions: it takes the header to the unit and brings the reply
  // back from index 5.
  BlockRequestResult request = BuildBlockRequest(command, false);
  if (!request.valid) return 0;
  TraceBlock(trace, "vidxu_Custom_CMD_Read", request.block);
  if (vidxu_Block_RegRead(control, node_id, request.block, trace) == 0) return 0;
  // The whole data array is copied, whatever the count; vidxu_Block_RegRead has zeroed the bytes
  // after it.
  std::memcpy(command.data, request.block.data() + kBlockDataOffset, sizeof command.data);
  return 1;
}

int BlockCustomWrite(platform::KsFilterControl& control, uint32_t node_id,
                     const CustomCommand& command, const Trace& trace) {
  // A count above 30 makes the request invalid, and nothing is sent.
  const BlockRequestResult request = BuildBlockRequest(command, true);
  if (!request.valid) return 0;
  TraceBlock(trace, "vidxu_Custom_CMD_Write", request.block);
  return vidxu_Block_RegWrite(control, node_id, request.block, trace);
}

}  // namespace

// ---- Native extension unit ----

int vidxu_SetLength(platform::KsFilterControl& control, uint32_t node_id, uint8_t length) {
  uint8_t data[1] = {length};
  return Succeeded(NativeSet(control, node_id, kSelLength, data)) ? 1 : 0;
}

int vidxu_RegRead(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                  const Trace& trace) {
  if (!FitsRegRequest(request)) return 0;
  // Any failure of the newest form leads on to the older ones, with `request.value` still
  // unchanged.
  if (XdataExRead(control, node_id, request, trace)) return 1;
  switch (XdataRead(control, node_id, request, trace)) {
    case Step::kDone:
      return 1;
    case Step::kStop:
      return 0;
    case Step::kFallBack:
      break;
  }
  return RegReadOldest(control, node_id, request, trace);
}

int vidxu_RegWrite(platform::KsFilterControl& control, uint32_t node_id, const RegRequest& request,
                   const Trace& trace) {
  if (!FitsRegRequest(request)) return 0;
  Block32 block{Low(request.address), High(request.address), request.length};
  // The value starts at byte 3, and the full 32-byte block is sent with zeros behind it.
  ValueToBytes(request.value, request.length, block.data() + 3);
  const int32_t result = NativeSet(control, node_id, kSelXdataExWrite, block);
  if (Succeeded(result)) {
    trace("vidxu_RegWrite XU_XDATA_EX_WRITE Index:0x%04x  Len:%x OK", request.address,
          request.length);
    return 1;
  }
  trace("vidxu_RegWrite XU_XDATA_EX_WRITE Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
        request.length, static_cast<uint32_t>(result));
  // The value may so far have been sent in two forms; kFallBack sends it a third time in the
  // oldest.
  switch (XdataWrite(control, node_id, request, trace)) {
    case Step::kDone:
      return 1;
    case Step::kStop:
      return 0;
    case Step::kFallBack:
      break;
  }
  return RegWriteOldest(control, node_id, request, trace);
}

int vidxu_RegRead_Ex(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                     const Trace& trace) {
  // Uses one command form and no fallback, so success shows that XU_XDATA_READ itself works.
  if (!FitsRegRequest(request)) return 0;
  if (vidxu_SetLength(control, node_id, 3) == 0) return 0;
  uint8_t command[3] = {Low(request.address), High(request.address), request.length};
  int32_t result = NativeSet(control, node_id, kSelXdataRead, command);
  if (!Succeeded(result)) {
    trace("vidxu_RegRead_Ex PUT Index:0x%04x  Len:%x -> Fail 0x%x", request.address, request.length,
          static_cast<uint32_t>(result));
    return 0;
  }
  std::array<uint8_t, kMaxRegLength> value{};
  result = NativeGet(control, node_id, kSelXdataRead, std::span(value).first(request.length));
  if (!Succeeded(result)) {
    trace("vidxu_RegRead_Ex GET Index:0x%04x  Len:%x -> Fail 0x%x", request.address, request.length,
          static_cast<uint32_t>(result));
    return 0;
  }
  request.value = ValueFromBytes(value);
  trace("vidxu_RegRead_Ex Index:0x%04x  Len:%x -> 0x%08x OK", request.address, request.length,
        request.value);
  // Reached on success alone. After a failed set or get the control stays at 3, so a later
  // variable-length transfer must set its own length.
  vidxu_SetLength(control, node_id, 1);
  return 1;
}

int vidxu_I2cRead(platform::KsFilterControl& control, uint32_t node_id, I2CRequest& request,
                  const Trace& trace) {
  // The data comes back in the reply, so only the sub-address is held to the block size.
  if (!FitsI2cRequest(request) || request.subaddress_length > kMaxExReadSubaddress) return 0;
  Block32 payload = ExtendedI2cPayload(request, false);
  if (Succeeded(NativeSet(control, node_id, kSelI2cReadEx, payload))) {
    payload.fill(0);
    if (Succeeded(NativeGet(control, node_id, kSelI2cReadEx, payload))) {
      trace("Vidxu I2c Read XU_I2C_READ_EX Read Add:0x%x SubAdd[00:0x%x Len:%x -> [0]0x%x OK",
            Low(request.slave), request.subaddress[0], request.data_length, payload[1]);
      // The device supplies this count; the cut to 31 keeps the copy within the payload, so a
      // first byte of 0x40 copies 31 bytes.
      const uint8_t count = std::min(payload[0], kMaxExReplyBytes);
      std::memcpy(request.data, payload.data() + 1, count);
      return 1;
    }
  }
  return LegacyI2cRead(control, node_id, request, trace);
}

int vidxu_I2cWrite(platform::KsFilterControl& control, uint32_t node_id, const I2CRequest& request,
                   const Trace& trace) {
  // The sum is what counts: 2 sub-address bytes with 25 data bytes fit, with 26 they do not. The
  // legacy form below is bound by it too.
  if (!FitsI2cRequest(request) ||
      size_t{request.subaddress_length} + request.data_length > kMaxExWritePayload) {
    return 0;
  }
  Block32 payload = ExtendedI2cPayload(request, true);
  if (Succeeded(NativeSet(control, node_id, kSelI2cWriteEx, payload))) {
    trace("Vidxu I2c Read XU_I2C_WRITE_EX Write Add:0x%x SubAdd[0]:0x%x Len:%x -> [0]0x%x OK",
          Low(request.slave), request.subaddress[0], request.data_length, request.data[0]);
    return 1;
  }
  return LegacyI2cWrite(control, node_id, request, trace);
}

// ---- 2595 extension unit ----

int vidxu_2595_RegRead(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                       const Trace& trace) {
  Block32 reply;
  // The address set selects what the get returns, so the get is skipped when the set fails. There
  // is no repeat and no wait.
  const bool ok =
      Succeeded(Set2595(control, node_id, {0x01, Low(request.address), High(request.address)})) &&
      Succeeded(Get2595(control, node_id, reply));
  if (!ok) {
    trace("vidxu_2595_RegRead  Index:0x%08x  -> Fail", request.address);
    return 0;
  }
  // Byte 1 is the low half: a reply with 34 12 in bytes 1 and 2 gives 0x1234. `request.length`
  // plays no part.
  request.value = reply[1] + 256u * reply[2];
  trace("vidxu_2595_RegRead  Index:0x%08x  -> 0x%08x OK", request.address, request.value);
  return 1;
}

int vidxu_2595_RegWrite(platform::KsFilterControl& control, uint32_t node_id,
                        const RegRequest& request) {
  // The address goes first, and the value is held back if it is refused. The low 16 bits of the
  // value are sent, so 0x1234 goes out as 03 34 12.
  const bool ok =
      Succeeded(Set2595(control, node_id, {0x01, Low(request.address), High(request.address)})) &&
      Succeeded(Set2595(control, node_id, {0x03, Low(request.value), High(request.value)}));
  return ok ? 1 : 0;
}

int vidxu_2595_I2cRead(platform::KsFilterControl& control, uint32_t node_id, I2CRequest& request,
                       const Trace& trace) {
  Block32 reply;
  // Command 0xE0 carries no data, so that byte is 0; the result comes with the get that follows.
  const bool ok = Succeeded(Set2595(control, node_id, I2c2595Block(0xE0, 0, request))) &&
                  Succeeded(Get2595(control, node_id, reply));
  if (!ok) {
    trace("vidxu_2595_I2cRead  Index:0x%08x  -> Fail",
          request.subaddress[0] * 256u + request.subaddress[1]);
    return 0;
  }
  request.data[0] = reply[1];
  return 1;
}

int vidxu_2595_I2cWrite(platform::KsFilterControl& control, uint32_t node_id,
                        const I2CRequest& request) {
  // Address and data travel in one block, so this write needs a single set.
  return Succeeded(Set2595(control, node_id, I2c2595Block(0x05, request.data[0], request))) ? 1 : 0;
}

// Each byte costs two set and get pairs, one for the address form and one for the byte. A failure
// leaves the bytes read so far in the span, and an empty span succeeds without a transfer.
int xu2595_MemRead(platform::KsFilterControl& control, uint16_t address, std::span<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t form = 0;
    if (!QueryAddressForm(control, form)) return 0;
    // The address wraps at 16 bits: the byte after 0xFFFF is read from 0x0000.
    if (!ReadMemoryByte(control, form, static_cast<uint16_t>(address + i), bytes[i])) return 0;
  }
  return 1;
}

int xu2595_MemWrite(platform::KsFilterControl& control, uint16_t address,
                    std::span<const uint8_t> bytes, platform::Clock& clock) {
  // The length command has 16 bits for the count.
  if (bytes.size() > 0xFFFF) return 0;
  MemoryUnlock saved;
  if (!UnlockMemory(control, saved)) return 0;
  constexpr int kAttempts = 3;
  bool written = false;
  // Every attempt starts again from the address command. The wait follows each failed attempt,
  // including the third, before the registers are restored.
  for (int attempt = 0; attempt < kAttempts && !written; ++attempt) {
    written = MemoryWriteAttempt(control, address, bytes);
    if (!written) clock.SleepMs(kRetryWaitMs);
  }
  // Runs even if all attempts failed, so that the registers do not stay in their unlocked state.
  const bool restored = RestoreMemoryLock(control, saved);
  return written && restored ? 1 : 0;
}

// ---- Block extension unit ----

BlockRequestResult BuildBlockRequest(const CustomCommand& command, bool write) {
  BlockRequestResult result;
  const uint8_t count = command.data[1];
  // Returns before `valid` is set, so the caller must test that flag before using the block.
  if (count > (write ? kMaxBlockWrite : kMaxBlockRead)) return result;
  result.block[0] = command.command;
  result.block[1] = 1;
  result.block[2] = command.data[0];
  result.block[3] = 0;
  result.block[4] = count;
  // Command 0x20 with data 10 02 AA BB builds 20 01 10 00 02 AA BB: the data after register byte
  // and count moves to index 5.
  if (write) std::memcpy(result.block.data() + kBlockDataOffset, command.data + 2, count);
  result.valid = true;
  return result;
}

int vidxu_Block_RegRead(platform::KsFilterControl& control, uint32_t node_id, BlockRequest& block,
                        const Trace& trace) {
  const uint8_t count = block[4];
  // Checked again because a caller can bring a block that BuildBlockRequest did not make, and the
  // count sizes the copy below.
  if (count > kMaxBlockRead) return 0;
  auto command = BlockCommand(block, 0xD0);
  std::array<uint8_t, kBlockDataSize> reply{};
  // The command tells the unit what to put in the data control, so it has to go before the get.
  const bool ok = Succeeded(XuTransfer(control, kBlockXuGuid, kSelBlockCommand, XuDirection::kSet,
                                       node_id, command)) &&
                  Succeeded(XuTransfer(control, kBlockXuGuid, kSelBlockData, XuDirection::kGet,
                                       node_id, reply));
  if (!ok) {
    trace("vidxu_Block_RegRead  Fail");
    return 0;
  }
  // The five header bytes stay as they were; clearing the rest leaves zeros after `count`.
  std::fill(block.begin() + kBlockDataOffset, block.end(), 0);
  std::copy_n(reply.begin(), count, block.begin() + kBlockDataOffset);
  trace("vidxu_Block_RegRead OK -> 0x%X", block[kBlockDataOffset]);
  return 1;
}

int vidxu_Block_RegWrite(platform::KsFilterControl& control, uint32_t node_id,
                         const BlockRequest& block, const Trace& trace) {
  const uint8_t count = block[4];
  if (count > kMaxBlockRead) return 0;
  std::array<uint8_t, kBlockDataSize> data{};
  // The data control is sent at its full 256 bytes, with zeros after the first `count`.
  std::copy_n(block.begin() + kBlockDataOffset, count, data.begin());
  // The device takes the data block whatever this set reports; the command block decides.
  XuTransfer(control, kBlockXuGuid, kSelBlockData, XuDirection::kSet, node_id, data);
  // The reverse of the read order: the data must be in place before the command that uses it.
  auto command = BlockCommand(block, 0xD1);
  if (!Succeeded(XuTransfer(control, kBlockXuGuid, kSelBlockCommand, XuDirection::kSet, node_id,
                            command))) {
    trace("vidxu_Block_RegRead  Fail");
    return 0;
  }
  return 1;
}

// ---- Custom commands ----

int vidxu_Custom_CMD_Read(platform::KsFilterControl& control, XuKind kind, const XuNodeIds& nodes,
                          CustomCommand& command, platform::Clock& clock, const Trace& trace) {
  // Each unit has its own node, so kind and node must match. The clock is needed for the 2595 unit
  // alone, and the native path writes no trace.
  switch (kind) {
    case XuKind::kNative:
      return NativeCustomRead(control, nodes.native, command);
    case XuKind::k2595:
      return Custom2595Read(control, nodes.xu2595, command, clock, trace);
    case XuKind::kBlock:
      return BlockCustomRead(control, nodes.block, command, trace);
  }
  // Reached for a value outside the listed kinds, which counts as a failure and sends nothing.
  return 0;
}

int vidxu_Custom_CMD_Write(platform::KsFilterControl& control, XuKind kind, const XuNodeIds& nodes,
                           const CustomCommand& command, platform::Clock& clock,
                           const Trace& trace) {
  // The same pairing of kind and node as for reads; here the clock serves the waits between 2595
  // memory write attempts.
  switch (kind) {
    case XuKind::kNative:
      return NativeCustomWrite(control, nodes.native, command);
    case XuKind::k2595:
      return Custom2595Write(control, nodes.xu2595, command, clock, trace);
    case XuKind::kBlock:
      return BlockCustomWrite(control, nodes.block, command, trace);
  }
  return 0;
}

}  // namespace vendorlib
