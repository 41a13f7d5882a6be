/*
 * Turns requests into fixed-size payloads that are set on an extension unit and answered by a get
 * on the same selector, so a set and the get after it belong together. Registers, I2C and most
 * custom commands use 32-byte blocks on the caller's node. Memory access uses 33-byte payloads on
 * a fixed node: reads go byte by byte, while writes open control registers, send the bytes and put
 * the registers back. The transport class forwards to these functions with node, clock and trace
 * from the context, and command byte 0xEE leads custom commands to the memory path.
 */
#include "vendorlib/xu_2595.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "vendorlib/unit_guids.h"
#include "vendorlib/xu_common.h"

namespace vendorlib {
namespace {

using platform::Status;
using xu::Block32;
using xu::High;
using xu::Low;

// ---- Command blocks ----

constexpr uint8_t kSel2595Command = 2;

Status Set2595(platform::CaptureFilter& control, uint32_t node_id, Block32 block) {
  return xu::Set(control, kXu2595Guid, node_id, kSel2595Command, block);
}

Status Get2595(platform::CaptureFilter& control, uint32_t node_id, Block32& block) {
  // The callers here declare their reply without initialising it, so this gives the bytes a
  // defined value before the get.
  block.fill(0);
  return xu::Get(control, kXu2595Guid, node_id, kSel2595Command, block);
}

// An I2C block of the 2595 unit: {command, data, 0, sub-address pair, slave, size flags}.
Block32 I2c2595Block(uint8_t command, uint8_t data, const I2CRequest& request) {
  // A two-byte sub-address is swapped: {0x12, 0x34} goes out as 0x34, 0x12. A one-byte sub-address
  // stays in front, followed by whatever subaddress[1] holds, which is 0 unless the caller filled
  // it.
  const bool two_byte_address = request.subaddress_length >= 2;
  Block32 block{command, data};
  block[3] = two_byte_address ? request.subaddress[1] : request.subaddress[0];
  block[4] = two_byte_address ? request.subaddress[0] : request.subaddress[1];
  block[5] = Low(request.slave);
  // Each flag is bit 1 of a length, so a length of 1 leaves it clear and 2 sets it. Data length 1
  // with sub-address length 2 gives 0x10; 2 and 2 give 0x11.
  block[6] = static_cast<uint8_t>(((request.data_length >> 1) & 1) |
                                  (((request.subaddress_length >> 1) & 1) << 4));
  return block;
}

// ---- Memory protocol ----

constexpr uint8_t kSelMemControl = 1;
// Serves the memory read path only; a memory write sends everything, data bytes included, through
// kSelMemControl.
constexpr uint8_t kSelMemData = 2;
// One leading command byte plus a full chunk of 32 data bytes.
constexpr size_t kMemPayloadSize = 33;
constexpr size_t kMemChunk = 32;
using MemPayload = std::array<uint8_t, kMemPayloadSize>;

Status MemSet(platform::CaptureFilter& control, uint8_t selector, MemPayload payload) {
  return xu::Set(control, kXu2595Guid, kXu2595MemoryNodeId, selector, payload);
}

Status MemGet(platform::CaptureFilter& control, uint8_t selector, MemPayload& payload) {
  payload.fill(0);
  return xu::Get(control, kXu2595Guid, kXu2595MemoryNodeId, selector, payload);
}

// A control-channel payload: the named bytes, then 0xFF to the end.
MemPayload ControlPayload(std::initializer_list<uint8_t> bytes) {
  MemPayload payload;
  payload.fill(0xFF);
  // The copy is not bounded here, so a list must hold at most 33 bytes.
  std::copy(bytes.begin(), bytes.end(), payload.begin());
  return payload;
}

// Selects the register with 0xF2 and the address low byte first, then takes the first byte of the
// answer: 0xBF76 goes out as F2 76 BF. On failure `value` keeps its old content.
Status ReadControlRegister(platform::CaptureFilter& control, uint16_t reg, uint8_t& value) {
  Status sent = MemSet(control, kSelMemControl, ControlPayload({0xF2, Low(reg), High(reg)}));
  if (!sent) return sent;
  MemPayload reply;
  if (Status got = MemGet(control, kSelMemControl, reply); !got) return got;
  value = reply[0];
  return Status();
}

// Works in two steps: 0xF0 names the register and 0xF1 carries the value. The value payload holds
// no address, so it must not be sent when the selection failed.
Status WriteControlRegister(platform::CaptureFilter& control, uint16_t reg, uint8_t value) {
  Status sent = MemSet(control, kSelMemControl, ControlPayload({0xF0, Low(reg), High(reg)}));
  if (!sent) return sent;
  return MemSet(control, kSelMemControl, ControlPayload({0xF1, value, 0}));
}

// Address form of the memory read: 1 (form A), 2 (form B) or 0.
Status QueryAddressForm(platform::CaptureFilter& control, uint8_t& form) {
  MemPayload query{0x07, 0x07};
  if (Status sent = MemSet(control, kSelMemData, query); !sent) return sent;
  if (Status got = MemGet(control, kSelMemData, query); !got) return got;
  // The reply has replaced the query in the same buffer. Only 1 and 2 are accepted as forms, so a
  // byte still reading 7 gives 0.
  form = (query[1] == 1 || query[1] == 2) ? query[1] : 0;
  return Status();
}

// Command and answer share one buffer. The value is the second byte of the answer, unlike a
// control register, whose value is the first.
Status ReadMemoryByte(platform::CaptureFilter& control, uint8_t form, uint16_t address,
                      uint8_t& value) {
  MemPayload command{};
  // The forms differ in where 0x04 stands: address 0x1234 goes out as 04 34 12 in form 1 and as 34
  // 04 12 in form 2.
  if (form == 1) command = {0x04, Low(address), High(address)};
  if (form == 2) command = {Low(address), 0x04, High(address)};
  if (Status sent = MemSet(control, kSelMemData, command); !sent) return sent;
  if (Status got = MemGet(control, kSelMemData, command); !got) return got;
  value = command[1];
  return Status();
}

// Saved control registers of the memory write.
struct MemoryUnlock {
  uint8_t reg_bf76 = 0;
  uint8_t reg_109 = 0;
  uint8_t reg_107 = 0;
};

// Reads each register before overwriting it, because RestoreMemoryLock later writes these saved
// values back.
Status UnlockMemory(platform::CaptureFilter& control, MemoryUnlock& saved) {
  if (Status s = ReadControlRegister(control, 0xBF76, saved.reg_bf76); !s) return s;
  if (Status s = WriteControlRegister(control, 0xBF76, 0x20); !s) return s;
  if (Status s = ReadControlRegister(control, 0x109, saved.reg_109); !s) return s;
  // Keeps bits 0-3 and 6, clears bit 4 and sets bits 5 and 7: 0x13 becomes 0xA3, and 0xFF becomes
  // 0xEF.
  const auto unlocked_109 = static_cast<uint8_t>((saved.reg_109 & 0x4F) | 0xA0);
  if (Status s = WriteControlRegister(control, 0x109, unlocked_109); !s) return s;
  // A failed read of 0x107 leaves its saved value 0: bit 0 is cleared all the same and the
  // restore writes 0.
  if (!ReadControlRegister(control, 0x107, saved.reg_107)) saved.reg_107 = 0;
  return WriteControlRegister(control, 0x107, static_cast<uint8_t>(saved.reg_107 & 0xFE));
}

// Stops at the first failed write. Its status becomes the result of xu2595_MemWrite when the data
// itself was written.
Status RestoreMemoryLock(platform::CaptureFilter& control, const MemoryUnlock& saved) {
  if (Status s = WriteControlRegister(control, 0xBF76, saved.reg_bf76); !s) return s;
  if (Status s = WriteControlRegister(control, 0x107, saved.reg_107); !s) return s;
  return WriteControlRegister(control, 0x109, saved.reg_109);
}

// One write attempt: address, data in 32-byte transfers (the last may be shorter), length,
// start.
Status MemoryWriteAttempt(platform::CaptureFilter& control, uint16_t address,
                          std::span<const uint8_t> bytes) {
  Status sent =
      MemSet(control, kSelMemControl, ControlPayload({0x00, Low(address), High(address)}));
  if (!sent) return sent;
  // The test on `at == 0` lets empty input through once, sending a data payload without data
  // bytes. For 70 bytes the passes start at 0, 32 and 64 and carry 32, 32 and 6 bytes.
  for (size_t at = 0; at < bytes.size() || at == 0; at += kMemChunk) {
    // Behind a short last chunk the payload stays 0xFF; the real byte count follows separately
    // after the loop.
    MemPayload data = ControlPayload({0x01});
    const size_t chunk = std::min(kMemChunk, bytes.size() - at);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk, data.begin() + 1);
    if (Status s = MemSet(control, kSelMemControl, data); !s) return s;
  }
  // The cast loses nothing, since xu2595_MemWrite rejects more than 0xFFFF bytes. A count of 300
  // (0x012C) goes out as 02 2C 01.
  const auto count = static_cast<uint16_t>(bytes.size());
  sent = MemSet(control, kSelMemControl, ControlPayload({0x02, Low(count), High(count)}));
  if (!sent) return sent;
  return MemSet(control, kSelMemControl, ControlPayload({0x10}));
}

// ---- Custom commands ----

constexpr uint8_t kCmdMemory = 0xEE;
constexpr uint8_t kCmdF0 = 0xF0;
constexpr uint8_t kMaxMemRead = 32;
// The 32 data bytes of a custom command less two address bytes and the count byte.
constexpr uint8_t kMaxMemWrite = 29;
constexpr uint32_t kRetryWaitMs = 50;
constexpr uint32_t kReplyWaitMs = 5;

// Custom commands carry the address high byte first: data 12 34 means address 0x1234.
uint16_t MemoryAddress(const CustomCommand& command) {
  return static_cast<uint16_t>(command.data[0] * 256 + command.data[1]);
}

// `command.data` is both request (address in bytes 0 and 1, count in byte 2) and answer. Reading
// into a local array first keeps the caller's data unchanged if a byte fails partway.
Status Custom2595MemRead(platform::CaptureFilter& control, CustomCommand& command) {
  const uint8_t count = command.data[2];
  if (count > kMaxMemRead) return Status::DoesNotFit();
  std::array<uint8_t, kMaxMemRead> bytes{};
  Status read = xu2595_MemRead(control, MemoryAddress(command), std::span(bytes).first(count));
  if (!read) return read;
  std::memset(command.data, 0, sizeof command.data);
  std::memcpy(command.data, bytes.data(), count);
  return Status();
}

// The caller's address is high byte first and the block's is low byte first, so data 12 34 under
// command 0x01 becomes 01 34 12. Commands without a case give an all-zero block.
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

// One block transfer, tried again once after 50 ms.
template <typename Transfer>
Status WithOneRetry(platform::Clock& clock, Transfer transfer) {
  if (transfer()) return Status();
  clock.SleepMs(kRetryWaitMs);
  // The status of the first try is dropped; the caller sees only that of the second, with no wait
  // after it.
  return transfer();
}

Status Custom2595Read(platform::CaptureFilter& control, uint32_t node_id, CustomCommand& command,
                      platform::Clock& clock, const Trace& trace) {
  // Memory reads leave here: they use the fixed memory node instead of `node_id` and skip the
  // retries and the reply wait below.
  if (command.command == kCmdMemory) return Custom2595MemRead(control, command);
  const Block32 request = Custom2595ReadBlock(command);
  Status sent = WithOneRetry(clock, [&] { return Set2595(control, node_id, request); });
  if (!sent) {
    trace("XU2595 ExRead put Retry Fail");
    return sent;
  }
  clock.SleepMs(kReplyWaitMs);
  Block32 reply;
  // Set and get are retried separately, so a failed get is repeated without sending the request
  // again.
  Status got = WithOneRetry(clock, [&] { return Get2595(control, node_id, reply); });
  if (!got) {
    trace("XU2595 Read get Retry Fail");
    return got;
  }
  trace("XU2595 ExRead OK Cmd:0x%02x Data[0-3]:0x%02x, 0x%02x, 0x%02x, 0x%02x", command.command,
        reply[0], reply[1], reply[2], reply[3]);
  std::memset(command.data, 0, sizeof command.data);
  // Bytes 1 and 2 change places so that the caller gets the high byte first, as in its request:
  // reply 00 34 12 is returned as 00 12 34.
  command.data[0] = reply[0];
  command.data[1] = reply[2];
  command.data[2] = reply[1];
  return Status();
}

// The bytes to write start at data[3], behind address and count. The limit keeps the span inside
// the array, as 3 + 29 = 32.
Status Custom2595MemWrite(platform::CaptureFilter& control, const CustomCommand& command,
                          platform::Clock& clock) {
  const uint8_t count = command.data[2];
  if (count > kMaxMemWrite) return Status::DoesNotFit();
  return xu2595_MemWrite(control, MemoryAddress(command), std::span(command.data + 3, count),
                         clock);
}

Status Custom2595Write(platform::CaptureFilter& control, uint32_t node_id,
                       const CustomCommand& command, platform::Clock& clock, const Trace& trace) {
  const uint8_t cmd = command.command;
  const uint8_t* data = command.data;
  if (cmd == kCmdMemory) return Custom2595MemWrite(control, command, clock);
  // The blocks to send in order; a failed block stops the sequence so that a value never goes
  // to a register other than the one the command selects.
  std::array<Block32, 2> blocks{};
  size_t block_count = 2;
  // This command takes a single block made of the caller's first two data bytes; the command byte
  // itself is not sent.
  if (cmd == kCmdF0) {
    blocks[0] = {data[0], data[1]};
    block_count = 1;
  } else if (cmd == 0x00 || cmd == 0x01) {
    // A select block and a value block, as in vidxu_2595_RegWrite. Command 0x01 with data 12 34 56
    // 78 sends 01 34 12, then 03 78 56.
    blocks[0] = {cmd, data[1], data[0]};
    blocks[1] = {static_cast<uint8_t>(cmd + 2), data[3], data[2]};
  } else {
    blocks[1] = {0x00, data[3], data[2]};
  }
  for (size_t i = 0; i < block_count; ++i) {
    if (Status sent = Set2595(control, node_id, blocks[i]); !sent) {
      trace("XU2595 ExWrite Fail Cmd:0x%02x Addr:0x%02x 0x%02x", cmd, data[0], data[1]);
      return sent;
    }
  }
  const Block32& last = blocks[block_count - 1];
  trace("XU2595 ExWrite OK Cmd:0x%02x Addr:0x%02x 0x%02x Data[0-3]:0x%02x, 0x%02x, 0x%02x, 0x%02x",
        cmd, data[0], data[1], last[0], last[1], last[2], last[3]);
  return Status();
}

// Keeps no node id of its own: each request uses the one in the context passed with it.
class Xu2595Transport final : public FilterTransport {
 public:
  using FilterTransport::FilterTransport;

  Status RegRead(const TransportContext& context, RegRequest& request) override {
    return vidxu_2595_RegRead(filter(), context.nodes.xu2595, request, context.trace);
  }
  Status RegWrite(const TransportContext& context, const RegRequest& request) override {
    return vidxu_2595_RegWrite(filter(), context.nodes.xu2595, request);
  }
  Status I2CRead(const TransportContext& context, I2CRequest& request) override {
    return vidxu_2595_I2cRead(filter(), context.nodes.xu2595, request, context.trace);
  }
  Status I2CWrite(const TransportContext& context, const I2CRequest& request) override {
    return vidxu_2595_I2cWrite(filter(), context.nodes.xu2595, request);
  }
  Status CustomRead(const TransportContext& context, CustomCommand& command) override {
    return Custom2595Read(filter(), context.nodes.xu2595, command, context.clock, context.trace);
  }
  Status CustomWrite(const TransportContext& context, const CustomCommand& command) override {
    return Custom2595Write(filter(), context.nodes.xu2595, command, context.clock, context.trace);
  }
  // I2c2595Block does not look at `request.flags`, so the clock flags have no effect on this path.
  bool SelectsI2CClock() const override { return false; }
};

}  // namespace

Status vidxu_2595_RegRead(platform::CaptureFilter& control, uint32_t node_id, RegRequest& request,
                          const Trace& trace) {
  Block32 reply;
  Status result = Set2595(control, node_id, {0x01, Low(request.address), High(request.address)});
  if (result) result = Get2595(control, node_id, reply);
  if (!result) {
    trace("vidxu_2595_RegRead  Index:0x%08x  -> Fail", request.address);
    return result;
  }
  // The value arrives low byte first, so reply bytes 1 and 2 of 34 12 give 0x1234. It is 16 bits
  // wide whatever `request.length` says.
  request.value = reply[1] + 256u * reply[2];
  trace("vidxu_2595_RegRead  Index:0x%08x  -> 0x%08x OK", request.address, request.value);
  return result;
}

// The 0x01 block selects the register and the 0x03 block carries only the value, so a failed
// selection must end the write. A value of 0x12345678 goes out as 03 78 56.
Status vidxu_2595_RegWrite(platform::CaptureFilter& control, uint32_t node_id,
                           const RegRequest& request) {
  Status sent = Set2595(control, node_id, {0x01, Low(request.address), High(request.address)});
  if (!sent) return sent;
  return Set2595(control, node_id, {0x03, Low(request.value), High(request.value)});
}

// Sends a 0xE0 block with a zero data byte, then takes byte 1 of the answer. On failure
// `request.data` is left alone.
Status vidxu_2595_I2cRead(platform::CaptureFilter& control, uint32_t node_id, I2CRequest& request,
                          const Trace& trace) {
  Block32 reply;
  Status result = Set2595(control, node_id, I2c2595Block(0xE0, 0, request));
  if (result) result = Get2595(control, node_id, reply);
  if (!result) {
    trace("vidxu_2595_I2cRead  Index:0x%08x  -> Fail",
          request.subaddress[0] * 256u + request.subaddress[1]);
    return result;
  }
  request.data[0] = reply[1];
  return result;
}

// Slave, sub-address and data byte travel in one block, so there is no separate selection step to
// keep in order.
Status vidxu_2595_I2cWrite(platform::CaptureFilter& control, uint32_t node_id,
                           const I2CRequest& request) {
  return Set2595(control, node_id, I2c2595Block(0x05, request.data[0], request));
}

// Stops at the first failure, leaving the bytes already read in the span. An empty span sends
// nothing and succeeds.
Status xu2595_MemRead(platform::CaptureFilter& control, uint16_t address,
                      std::span<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t form = 0;
    if (Status s = QueryAddressForm(control, form); !s) return s;
    // The cast wraps the address at 16 bits: the byte after 0xFFFF is read from 0x0000.
    if (Status s = ReadMemoryByte(control, form, static_cast<uint16_t>(address + i), bytes[i]); !s)
      return s;
  }
  return Status();
}

Status xu2595_MemWrite(platform::CaptureFilter& control, uint16_t address,
                       std::span<const uint8_t> bytes, platform::Clock& clock) {
  // Checked before the unlock, so a rejected request changes no control register.
  if (bytes.size() > 0xFFFF) return Status::DoesNotFit();
  MemoryUnlock saved;
  if (Status unlocked = UnlockMemory(control, saved); !unlocked) return unlocked;
  constexpr int kAttempts = 3;
  // Starts as a failure so that the loop condition admits the first attempt.
  Status written = Status::Failure(platform::ErrorCause::kRefused);
  for (int attempt = 0; attempt < kAttempts && !written; ++attempt) {
    // Each attempt begins again with the address and the first chunk; nothing is resumed.
    written = MemoryWriteAttempt(control, address, bytes);
    if (!written) clock.SleepMs(kRetryWaitMs);
  }
  // Runs whether or not the attempts succeeded, so that the unlocked registers are put back. A
  // write failure takes precedence over a restore failure in the result.
  const Status restored = RestoreMemoryLock(control, saved);
  return written ? restored : written;
}

std::shared_ptr<ChipTransport> Make2595XuTransport(
    std::shared_ptr<platform::CaptureFilter> filter) {
  return std::make_shared<Xu2595Transport>(std::move(filter));
}

}  // namespace vendorlib
