/*
 * Carries register, I2C and custom-command requests to the native extension unit as set and get
 * transfers on numbered selectors. Register and I2C access try the newest command form first and
 * go on to an older one when it fails. The older forms vary in size, so they set the length
 * control before the transfer, and the fallback routines put it back to 1 afterwards. A legacy I2C
 * transfer ends by reading a status register through the register routines. NativeXuTransport
 * binds these functions to its filter and to the native node that the context holds.
 */
#include "vendorlib/xu_native.h"

#include <algorithm>
#include <cstring>

#include "vendorlib/result_codes.h"
#include "vendorlib/unit_guids.h"
#include "vendorlib/xu_common.h"

namespace vendorlib {
namespace {

using platform::Status;
using xu::Block32;
using xu::High;
using xu::Low;

// Native extension-unit selectors.
constexpr uint8_t kSelLength = 1;
constexpr uint8_t kSelRegRead = 2;
constexpr uint8_t kSelRegWrite = 3;
constexpr uint8_t kSelI2cRead = 4;
constexpr uint8_t kSelI2cWrite = 5;
constexpr uint8_t kSelXdataRead = 10;
constexpr uint8_t kSelXdataWrite = 11;
// Selectors 20 to 30 carry a fixed 32-byte block and go out without a length-control set;
// selectors 2 to 11 need the length set first.
constexpr uint8_t kSelI2cReadEx = 20;
constexpr uint8_t kSelI2cWriteEx = 21;
constexpr uint8_t kSelXdataExRead = 26;
constexpr uint8_t kSelXdataExWrite = 27;
constexpr uint8_t kSelCustomRead = 29;
constexpr uint8_t kSelCustomWrite = 30;

// Address of the native unit's I2C status register and its failure bit.
constexpr uint16_t kI2cStatusAddress = 5;
constexpr uint32_t kI2cStatusFailed = 0x10;

// Largest register access that fits a RegRequest's value.
constexpr uint8_t kMaxRegLength = 4;
// Limits of the extended I2C payload.
constexpr size_t kMaxExReadSubaddress = 27;
// A write payload has five bytes besides sub-address and data, so 32 - 5 = 27 are left for those
// two together.
constexpr size_t kMaxExWritePayload = 27;
// Byte 0 of the reply is its count, which leaves 31 of the 32 bytes for data.
constexpr uint8_t kMaxExReplyBytes = 31;

Status NativeSet(platform::CaptureFilter& control, uint32_t node_id, uint8_t selector,
                 std::span<uint8_t> data) {
  return xu::Set(control, kNativeXuGuid, node_id, selector, data);
}

Status NativeGet(platform::CaptureFilter& control, uint32_t node_id, uint8_t selector,
                 std::span<uint8_t> data) {
  return xu::Get(control, kNativeXuGuid, node_id, selector, data);
}

// The 4-byte value buffers and the spans cut to `request.length` rely on this limit, so the public
// register functions check it before they build a command.
bool FitsRegRequest(const RegRequest& request) {
  return request.length <= kMaxRegLength;
}

// Both counts later serve as memcpy lengths on the request's own arrays, so this must hold before
// a payload is built.
bool FitsI2cRequest(const I2CRequest& request) {
  return request.subaddress_length <= sizeof request.subaddress &&
         request.data_length <= sizeof request.data;
}

uint8_t EndConditionBit(const I2CRequest& request) {
  return (request.flags & I2CRequest::kFlagEndCondition) != 0 ? 1 : 0;
}

// ---- Register generations ----

// XU_XDATA_EX_READ.
Status XdataExRead(platform::CaptureFilter& control, uint32_t node_id, RegRequest& request,
                   const Trace& trace) {
  // Address 0x1234 with length 2 starts the block as 34 12 02; the rest stays zero.
  Block32 block{Low(request.address), High(request.address), request.length};
  if (Status sent = NativeSet(control, node_id, kSelXdataExRead, block); !sent) return sent;
  // The same block takes the reply, so the command bytes are cleared first and cannot be taken for
  // data.
  block.fill(0);
  const Status got = NativeGet(control, node_id, kSelXdataExRead, block);
  const uint32_t value = got ? xu::ValueFromBytes(std::span(block).first(request.length)) : 0;
  trace(got ? "vidxu_RegRead XU_XDATA_EX_READ Get Index:0x%04x  Len:%x -> 0x%x OK"
            : "vidxu_RegRead XU_XDATA_EX_READ Get Index:0x%04x  Len:%x -> 0x%x Fail",
        request.address, request.length, value);
  // A failed read leaves `request.value` as the caller had it; the zero above is for the trace.
  if (got) request.value = value;
  return got;
}

// How an older generation ended: done, failed (the next one is tried), or stopped because the
// length control was refused.
enum class Step { kDone, kFallBack, kStop };

// `status` counts for kDone and kStop; on kFallBack the callers drop it and return what the oldest
// generation reports.
struct StepResult {
  Step step;
  Status status;
};

// XU_XDATA_READ with its length control.
StepResult XdataRead(platform::CaptureFilter& control, uint32_t node_id, RegRequest& request,
                     const Trace& trace) {
  // Three is the size of the command below. A refusal here ends the whole access, because the
  // oldest generation needs the same length control.
  if (Status length = vidxu_SetLength(control, node_id, 3); !length) return {Step::kStop, length};
  uint8_t command[3] = {Low(request.address), High(request.address), request.length};
  Status result = NativeSet(control, node_id, kSelXdataRead, command);
  if (!result) {
    trace("vidxu_RegRead XU_XDATA_READ Set Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
          request.length, TraceCode(result));
  } else {
    // ValueFromBytes takes all four bytes, so the ones beyond `request.length` must be zero: a
    // 2-byte reply of 34 12 gives 0x00001234.
    std::array<uint8_t, kMaxRegLength> value{};
    result = NativeGet(control, node_id, kSelXdataRead, std::span(value).first(request.length));
    if (result) {
      request.value = xu::ValueFromBytes(value);
      trace("vidxu_RegRead XU_XDATA_READ Get Index:0x%04x  Len:%x -> 0x%08x OK", request.address,
            request.length, request.value);
    } else {
      trace("vidxu_RegRead XU_XDATA_READ Get Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
            request.length, TraceCode(result));
    }
  }
  (void)vidxu_SetLength(control, node_id, 1);
  // The transfer alone decides the step; the result of the length reset just before is ignored.
  return {result ? Step::kDone : Step::kFallBack, result};
}

// XU_REG_READ with its length control.
Status RegReadOldest(platform::CaptureFilter& control, uint32_t node_id, RegRequest& request,
                     const Trace& trace) {
  // The command of this form has one address byte, the low one, so it is two bytes long where
  // XU_XDATA_READ needs three.
  if (Status length = vidxu_SetLength(control, node_id, 2); !length) return length;
  uint8_t command[2] = {Low(request.address), request.length};
  Status result = NativeSet(control, node_id, kSelRegRead, command);
  if (!result) {
    trace("vidxu_RegRead XU_REG_READ Set Index:0x%08x  Len:%x -> Fail", request.address,
          request.length);
  } else {
    std::array<uint8_t, kMaxRegLength> value{};
    result = NativeGet(control, node_id, kSelRegRead, std::span(value).first(request.length));
    if (result) {
      request.value = xu::ValueFromBytes(value);
      trace("vidxu_RegRead XU_REG_READ Get Index:0x%08x  Len:%x -> 0x%08x OK", request.address,
            request.length, request.value);
    } else {
      trace("vidxu_RegRead XU_REG_READ Get Index:0x%08x  Len:%x -> Fail", request.address,
            request.length);
    }
  }
  (void)vidxu_SetLength(control, node_id, 1);
  // Nothing older is left to try, so this status is the one the caller of vidxu_RegRead gets.
  return result;
}

// XU_XDATA_WRITE with its length control.
StepResult XdataWrite(platform::CaptureFilter& control, uint32_t node_id, const RegRequest& request,
                      const Trace& trace) {
  // Two address bytes and the length byte come before the data. A 2-byte write of 0xABCD to 0x1234
  // has length 5 and goes out as 34 12 02 CD AB.
  const uint8_t length = static_cast<uint8_t>(request.length + 3);
  if (Status set = vidxu_SetLength(control, node_id, length); !set) return {Step::kStop, set};
  std::array<uint8_t, kMaxRegLength + 3> command{Low(request.address), High(request.address),
                                                 request.length};
  xu::ValueToBytes(request.value, request.length, command.data() + 3);
  // The span sent must match the length just set, so the unused end of the array stays behind.
  const Status result =
      NativeSet(control, node_id, kSelXdataWrite, std::span(command).first(length));
  if (result) {
    trace("vidxu_RegWrite XU_XDATA_WRITE Index:0x%04x  Len:%x OK", request.address, request.length);
  } else {
    trace("vidxu_RegWrite XU_XDATA_WRITE Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
          request.length, TraceCode(result));
  }
  (void)vidxu_SetLength(control, node_id, 1);
  return {result ? Step::kDone : Step::kFallBack, result};
}

// XU_REG_WRITE with its length control.
Status RegWriteOldest(platform::CaptureFilter& control, uint32_t node_id, const RegRequest& request,
                      const Trace& trace) {
  // Two bytes come before the data here, so a 2-byte write of 0xABCD to address 0x34 is four bytes
  // long: 34 02 CD AB.
  const uint8_t length = static_cast<uint8_t>(request.length + 2);
  if (Status set = vidxu_SetLength(control, node_id, length); !set) return set;
  std::array<uint8_t, kMaxRegLength + 2> command{Low(request.address), request.length};
  xu::ValueToBytes(request.value, request.length, command.data() + 2);
  const Status result = NativeSet(control, node_id, kSelRegWrite, std::span(command).first(length));
  (void)vidxu_SetLength(control, node_id, 1);
  // The length control has been reset by now, so both outcomes pass through the same reset.
  if (!result) {
    trace("vidxu_RegWite  XU_REG_WRITE Index:0x%08x  Len:%x -> Fail", request.address,
          request.length);
    return result;
  }
  trace("vidxu_RegWrite  XU_REG_WRITE Index:0x%08x  Len:%x -> 0x%08x OK", request.address,
        request.length, request.value);
  return result;
}

// ---- I2C ----

// The 32-byte extended I2C payload; `write` appends the data bytes.
Block32 ExtendedI2cPayload(const I2CRequest& request, bool write) {
  // Byte 0 stays zero. With slave 0x42, sub-address 10 20, one data byte AA and no end condition,
  // a write gives 00 42 00 02 10 20 01 AA.
  Block32 payload{};
  const size_t sub_length = request.subaddress_length;
  payload[1] = Low(request.slave);
  payload[2] = EndConditionBit(request);
  payload[3] = request.subaddress_length;
  std::memcpy(payload.data() + 4, request.subaddress, sub_length);
  // The count sits right after the sub-address, so its index moves. At the read limit of 27
  // sub-address bytes it is 31, the last byte of the block.
  payload[4 + sub_length] = request.data_length;
  // At the write limit of 27 bytes in all, this copy ends exactly at byte 32.
  if (write) std::memcpy(payload.data() + 5 + sub_length, request.data, request.data_length);
  return payload;
}

// Reads the I2C status register: a refusal when the last legacy transfer was refused, and also
// when the status cannot be read, since nothing then says that the transfer was done (the HID
// transport treats an unreadable status the same way).
Status LegacyI2cStatus(platform::CaptureFilter& control, uint32_t node_id, const Trace& trace) {
  RegRequest status{kI2cStatusAddress, 1, 0};
  // The register read may itself go through all three generations. It never uses I2C, so the
  // status check cannot call itself.
  if (Status read = vidxu_RegRead(control, node_id, status, trace); !read) return read;
  if ((status.value & kI2cStatusFailed) != 0) {
    // The transfer was accepted by the unit, so the failure has to be made here from the status
    // bit.
    return Status::Failure(platform::ErrorCause::kRefused);
  }
  return Status();
}

// The 3-byte legacy read command has no room for a sub-address, so that goes out first as a write
// without data; then come the command, the get and the status check.
Status LegacyI2cRead(platform::CaptureFilter& control, uint32_t node_id, I2CRequest& request,
                     const Trace& trace) {
  if (request.subaddress_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    // A copy is changed because the caller's `data_length` is still needed for the read below.
    I2CRequest address_only = request;
    address_only.data_length = 0;
    // This starts with the extended write again and checks the status itself if it has to use the
    // legacy form.
    if (Status sent = vidxu_I2cWrite(control, node_id, address_only, trace); !sent) return sent;
  }
  // Set only after the address write, which may have left the length control at 1.
  if (Status length = vidxu_SetLength(control, node_id, 3); !length) return length;
  uint8_t command[3] = {Low(request.slave), request.data_length, 1};
  Status result = NativeSet(control, node_id, kSelI2cRead, command);
  if (result) {
    // The bytes go straight into the caller's buffer, so it can hold new data even when the status
    // check then makes the read fail.
    result = NativeGet(control, node_id, kSelI2cRead,
                       std::span(request.data).first(request.data_length));
  }
  (void)vidxu_SetLength(control, node_id, 1);
  if (!result) return result;
  return LegacyI2cStatus(control, node_id, trace);
}

Status LegacyI2cWrite(platform::CaptureFilter& control, uint32_t node_id, const I2CRequest& request,
                      const Trace& trace) {
  const size_t sub_length = request.subaddress_length;
  // Three header bytes come first. vidxu_I2cWrite has limited sub-address and data to 27 bytes
  // together, so the length is at most 30 and fits the one-byte control.
  const size_t length = sub_length + request.data_length + 3;
  if (Status set = vidxu_SetLength(control, node_id, static_cast<uint8_t>(length)); !set) {
    return set;
  }
  std::array<uint8_t, sizeof request.subaddress + sizeof request.data + 3> command{};
  command[0] = Low(request.slave);
  command[1] = static_cast<uint8_t>(sub_length + request.data_length);
  // With data the third byte is 1 whatever the flags say; the end-condition flag counts only for a
  // write without data.
  command[2] = request.data_length != 0 ? 1 : EndConditionBit(request);
  size_t at = 3;
  if (sub_length != 0 && (request.flags & I2CRequest::kFlagSubaddress) != 0) {
    std::memcpy(command.data() + at, request.subaddress, sub_length);
    at += sub_length;
  }
  std::memcpy(command.data() + at, request.data, request.data_length);
  // A set that succeeds is not yet a finished write: the status register below has the last word.
  const Status result = NativeSet(control, node_id, kSelI2cWrite, std::span(command).first(length));
  (void)vidxu_SetLength(control, node_id, 1);
  if (!result) return result;
  return LegacyI2cStatus(control, node_id, trace);
}

// ---- Custom commands ----

Status NativeCustomRead(platform::CaptureFilter& control, uint32_t node_id,
                        CustomCommand& command) {
  Block32 block;
  // The first 32 data bytes are the whole command block; the `command` field is not sent.
  std::memcpy(block.data(), command.data, block.size());
  if (Status sent = NativeSet(control, node_id, kSelCustomRead, block); !sent) return sent;
  block.fill(0);
  // A refused get leaves nothing to report: the read fails rather than returning zeros.
  if (Status got = NativeGet(control, node_id, kSelCustomRead, block); !got) return got;
  // Cleared only after the get succeeded, so a failed read leaves the caller's command intact.
  // Reply byte 0 is dropped: bytes 1 to 31 become data 0 to 30.
  std::memset(command.data, 0, sizeof command.data);
  std::memcpy(command.data, block.data() + 1, block.size() - 1);
  return Status();
}

// One set with no get after it, so success means that the unit accepted the block and says nothing
// about its effect.
Status NativeCustomWrite(platform::CaptureFilter& control, uint32_t node_id,
                         const CustomCommand& command) {
  Block32 block;
  std::memcpy(block.data(), command.data, block.size());
  return NativeSet(control, node_id, kSelCustomWrite, block);
}

// The node is taken from the context at each call and not stored, so a changed node applies from
// the next call. The custom commands leave no trace.
class NativeXuTransport final : public FilterTransport {
 public:
  using FilterTransport::FilterTransport;

  Status RegRead(const TransportContext& context, RegRequest& request) override {
    return vidxu_RegRead(filter(), context.nodes.native, request, context.trace);
  }
  Status RegWrite(const TransportContext& context, const RegRequest& request) override {
    return vidxu_RegWrite(filter(), context.nodes.native, request, context.trace);
  }
  Status I2CRead(const TransportContext& context, I2CRequest& request) override {
    return vidxu_I2cRead(filter(), context.nodes.native, request, context.trace);
  }
  Status I2CWrite(const TransportContext& context, const I2CRequest& request) override {
    return vidxu_I2cWrite(filter(), context.nodes.native, request, context.trace);
  }
  Status CustomRead(const TransportContext& context, CustomCommand& command) override {
    return NativeCustomRead(filter(), context.nodes.native, command);
  }
  Status CustomWrite(const TransportContext& context, const CustomCommand& command) override {
    return NativeCustomWrite(filter(), context.nodes.native, command);
  }
  int ChipGeneration(const TransportContext& context) override {
    return VideoChipGeneration(filter(), context.nodes.native, context.trace);
  }
};

}  // namespace

Status vidxu_SetLength(platform::CaptureFilter& control, uint32_t node_id, uint8_t length) {
  uint8_t data[1] = {length};
  return NativeSet(control, node_id, kSelLength, data);
}

Status vidxu_RegRead(platform::CaptureFilter& control, uint32_t node_id, RegRequest& request,
                     const Trace& trace) {
  if (!FitsRegRequest(request)) return Status::DoesNotFit();
  // A failed set or get both lead to the older forms. The status of this first try is dropped.
  if (XdataExRead(control, node_id, request, trace)) return Status();
  const StepResult xdata = XdataRead(control, node_id, request, trace);
  if (xdata.step != Step::kFallBack) return xdata.status;
  return RegReadOldest(control, node_id, request, trace);
}

Status vidxu_RegWrite(platform::CaptureFilter& control, uint32_t node_id, const RegRequest& request,
                      const Trace& trace) {
  if (!FitsRegRequest(request)) return Status::DoesNotFit();
  Block32 block{Low(request.address), High(request.address), request.length};
  // The value starts at byte 3, after address and length, and the full 32-byte block is sent with
  // zeros after it.
  xu::ValueToBytes(request.value, request.length, block.data() + 3);
  const Status result = NativeSet(control, node_id, kSelXdataExWrite, block);
  if (result) {
    trace("vidxu_RegWrite XU_XDATA_EX_WRITE Index:0x%04x  Len:%x OK", request.address,
          request.length);
    return result;
  }
  trace("vidxu_RegWrite XU_XDATA_EX_WRITE Index:0x%04x  Len:%x -> Fail 0x%x", request.address,
        request.length, TraceCode(result));
  // One call can thus send the value up to three times, each time in an older form.
  const StepResult xdata = XdataWrite(control, node_id, request, trace);
  if (xdata.step != Step::kFallBack) return xdata.status;
  return RegWriteOldest(control, node_id, request, trace);
}

// No other form is tried, so success shows that XU_XDATA_READ itself answered; vidxu_RegRead would
// not tell which form did.
Status vidxu_RegRead_Ex(platform::CaptureFilter& control, uint32_t node_id, RegRequest& request,
                        const Trace& trace) {
  if (!FitsRegRequest(request)) return Status::DoesNotFit();
  if (Status length = vidxu_SetLength(control, node_id, 3); !length) return length;
  uint8_t command[3] = {Low(request.address), High(request.address), request.length};
  Status result = NativeSet(control, node_id, kSelXdataRead, command);
  if (!result) {
    trace("vidxu_RegRead_Ex PUT Index:0x%04x  Len:%x -> Fail 0x%x", request.address, request.length,
          TraceCode(result));
    return result;
  }
  std::array<uint8_t, kMaxRegLength> value{};
  result = NativeGet(control, node_id, kSelXdataRead, std::span(value).first(request.length));
  if (!result) {
    trace("vidxu_RegRead_Ex GET Index:0x%04x  Len:%x -> Fail 0x%x", request.address, request.length,
          TraceCode(result));
    return result;
  }
  request.value = xu::ValueFromBytes(value);
  trace("vidxu_RegRead_Ex Index:0x%04x  Len:%x -> 0x%08x OK", request.address, request.length,
        request.value);
  (void)vidxu_SetLength(control, node_id, 1);
  return result;
}

Status vidxu_I2cRead(platform::CaptureFilter& control, uint32_t node_id, I2CRequest& request,
                     const Trace& trace) {
  // Only the sub-address counts against the block here, since the data comes back in the reply.
  if (!FitsI2cRequest(request) || request.subaddress_length > kMaxExReadSubaddress) {
    return Status::DoesNotFit();
  }
  Block32 payload = ExtendedI2cPayload(request, false);
  // If the set or the get fails, control drops to the legacy read with the request still
  // unchanged.
  if (NativeSet(control, node_id, kSelI2cReadEx, payload)) {
    payload.fill(0);
    if (NativeGet(control, node_id, kSelI2cReadEx, payload)) {
      trace("Vidxu I2c Read XU_I2C_READ_EX Read Add:0x%x SubAdd[00:0x%x Len:%x -> [0]0x%x OK",
            Low(request.slave), request.subaddress[0], request.data_length, payload[1]);
      // The count comes from the device and is cut to keep the copy inside the payload: a first
      // byte of 0x40 copies 31 bytes.
      const uint8_t count = std::min(payload[0], kMaxExReplyBytes);
      std::memcpy(request.data, payload.data() + 1, count);
      return Status();
    }
  }
  return LegacyI2cRead(control, node_id, request, trace);
}

Status vidxu_I2cWrite(platform::CaptureFilter& control, uint32_t node_id, const I2CRequest& request,
                      const Trace& trace) {
  // Two sub-address bytes with 25 data bytes pass and with 26 do not. The limit also binds the
  // legacy form, which is reached only after this check.
  if (!FitsI2cRequest(request) ||
      size_t{request.subaddress_length} + request.data_length > kMaxExWritePayload) {
    return Status::DoesNotFit();
  }
  Block32 payload = ExtendedI2cPayload(request, true);
  if (NativeSet(control, node_id, kSelI2cWriteEx, payload)) {
    trace("Vidxu I2c Read XU_I2C_WRITE_EX Write Add:0x%x SubAdd[0]:0x%x Len:%x -> [0]0x%x OK",
          Low(request.slave), request.subaddress[0], request.data_length, request.data[0]);
    return Status();
  }
  return LegacyI2cWrite(control, node_id, request, trace);
}

int VideoChipGeneration(platform::CaptureFilter& filter, uint32_t native_node, const Trace& trace) {
  RegRequest id{0x0000, 4, 0};
  if (!vidxu_RegRead_Ex(filter, native_node, id, trace)) return 0;
  // 0x000000B3 gives 1 and 0x0000B000 gives 0. A failed read gives 0 as well, so 0 does not prove
  // that the chip answered.
  return (id.value & 0xF0) == 0xB0 ? 1 : 0;
}

std::shared_ptr<ChipTransport> MakeNativeXuTransport(
    std::shared_ptr<platform::CaptureFilter> filter) {
  return std::make_shared<NativeXuTransport>(std::move(filter));
}

}  // namespace vendorlib
