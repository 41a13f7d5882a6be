/*
 * Carries custom commands over a pair of controls, one for a command block and one for data. A
 * command is packed into a request block, whose five header bytes are then spread over the command
 * control. A read sends the command and then fetches the data, while a write must deliver the data
 * before the command that uses it. The transport class hands register writes and I2C to the 2595
 * functions and reports register reads as not supported.
 */
#include "vendorlib/xu_block.h"

#include <algorithm>
#include <cstring>

#include "vendorlib/unit_guids.h"
#include "vendorlib/xu_2595.h"
#include "vendorlib/xu_common.h"

namespace vendorlib {
namespace {

using platform::Status;

constexpr uint8_t kSelBlockCommand = 1;
constexpr uint8_t kSelBlockData = 2;
constexpr size_t kBlockCommandSize = 30;
constexpr size_t kBlockDataSize = 256;
constexpr size_t kBlockDataOffset = 5;
constexpr uint8_t kMaxBlockRead = 32;
// Two of the 32 custom data bytes are taken by data[0] and the count, leaving 30 to write; an
// answer may fill all 32.
constexpr uint8_t kMaxBlockWrite = 30;

// `direction` is 0xD0 for a read and 0xD1 for a write. Header bytes 2 and 3 change places: a block
// starting 10 01 20 00 04 puts 10 01 00 20 at bytes 7 to 10 and 04 at byte 14.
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

Status BlockCustomRead(platform::CaptureFilter& control, uint32_t node_id, CustomCommand& command,
                       const Trace& trace) {
  BlockRequestResult request = BuildBlockRequest(command, false);
  if (!request.valid) return Status::DoesNotFit();
  TraceBlock(trace, "vidxu_Custom_CMD_Read", request.block);
  if (Status read = vidxu_Block_RegRead(control, node_id, request.block, trace); !read) return read;
  // Replaces all 32 bytes, the request's own included. Those beyond the count are zero because
  // vidxu_Block_RegRead clears them.
  std::memcpy(command.data, request.block.data() + kBlockDataOffset, sizeof command.data);
  return Status();
}

Status BlockCustomWrite(platform::CaptureFilter& control, uint32_t node_id,
                        const CustomCommand& command, const Trace& trace) {
  const BlockRequestResult request = BuildBlockRequest(command, true);
  if (!request.valid) return Status::DoesNotFit();
  TraceBlock(trace, "vidxu_Custom_CMD_Write", request.block);
  return vidxu_Block_RegWrite(control, node_id, request.block, trace);
}

// Works with two nodes: custom commands use `nodes.block`, while register writes and I2C use
// `nodes.xu2595`.
class BlockXuTransport final : public FilterTransport {
 public:
  using FilterTransport::FilterTransport;

  Status RegRead(const TransportContext&, RegRequest&) override {
    return Status::Failure(platform::ErrorCause::kNotSupported);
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
    return BlockCustomRead(filter(), context.nodes.block, command, context.trace);
  }
  Status CustomWrite(const TransportContext& context, const CustomCommand& command) override {
    return BlockCustomWrite(filter(), context.nodes.block, command, context.trace);
  }
  bool SelectsI2CClock() const override { return false; }
};

}  // namespace

// The result starts zeroed and invalid, so a count over the limit returns it as it is. A write of
// command 0x10 with data 20 02 AA BB gives 10 01 20 00 02 AA BB, then zeros.
BlockRequestResult BuildBlockRequest(const CustomCommand& command, bool write) {
  BlockRequestResult result;
  const uint8_t count = command.data[1];
  if (count > (write ? kMaxBlockWrite : kMaxBlockRead)) return result;
  result.block[0] = command.command;
  result.block[1] = 1;
  result.block[2] = command.data[0];
  result.block[3] = 0;
  result.block[4] = count;
  // The limit of 30 keeps this copy inside the source array, as 2 + 30 = 32.
  if (write) std::memcpy(result.block.data() + kBlockDataOffset, command.data + 2, count);
  result.valid = true;
  return result;
}

Status vidxu_Block_RegRead(platform::CaptureFilter& control, uint32_t node_id, BlockRequest& block,
                           const Trace& trace) {
  const uint8_t count = block[4];
  // Blocks can also come straight from a caller, so the count is checked again; 5 + 32 just
  // reaches the block's 37 bytes.
  if (count > kMaxBlockRead) return Status::DoesNotFit();
  auto command = BlockCommand(block, 0xD0);
  std::array<uint8_t, kBlockDataSize> reply{};
  Status result = xu::Set(control, kBlockXuGuid, node_id, kSelBlockCommand, command);
  if (result) result = xu::Get(control, kBlockXuGuid, node_id, kSelBlockData, reply);
  if (!result) {
    trace("vidxu_Block_RegRead  Fail");
    return result;
  }
  // Done only after both transfers succeeded, so a failed read leaves the caller's block
  // unchanged.
  std::fill(block.begin() + kBlockDataOffset, block.end(), 0);
  std::copy_n(reply.begin(), count, block.begin() + kBlockDataOffset);
  trace("vidxu_Block_RegRead OK -> 0x%X", block[kBlockDataOffset]);
  return result;
}

Status vidxu_Block_RegWrite(platform::CaptureFilter& control, uint32_t node_id,
                            const BlockRequest& block, const Trace& trace) {
  const uint8_t count = block[4];
  // The bound is the room in the block, 37 - 5 = 32 bytes; the lower limit of 30 belongs to blocks
  // built from a custom command.
  if (count > kMaxBlockRead) return Status::DoesNotFit();
  // The data control is sent at its full 256 bytes, with zeros after the first `count`.
  std::array<uint8_t, kBlockDataSize> data{};
  std::copy_n(block.begin() + kBlockDataOffset, count, data.begin());
  // A data block the device did not take is not followed by the command: the command would
  // write whatever data the device held from before into the registers.
  if (Status taken = xu::Set(control, kBlockXuGuid, node_id, kSelBlockData, data); !taken) {
    trace("vidxu_Block_RegRead  Fail");
    return taken;
  }
  auto command = BlockCommand(block, 0xD1);
  Status result = xu::Set(control, kBlockXuGuid, node_id, kSelBlockCommand, command);
  if (!result) trace("vidxu_Block_RegRead  Fail");
  return result;
}

std::shared_ptr<ChipTransport> MakeBlockXuTransport(
    std::shared_ptr<platform::CaptureFilter> filter) {
  return std::make_shared<BlockXuTransport>(std::move(filter));
}

}  // namespace vendorlib
