#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/device_error.h"
#include "platform/video_backend.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/requests.h"
#include "vendorlib/trace.h"

// Custom commands through the block extension unit: a 30-byte command control (selector 1) and
// a 256-byte data control (selector 2).
namespace vendorlib {

// The 37-byte request block of the block unit: command, 1, data[0], 0, n, then 32 data bytes.
using BlockRequest = std::array<uint8_t, 37>;

// Builds the request block of `command`; for a write the data bytes data[2] to data[1+n] are
// placed from byte 5 on. `valid` is false when n exceeds 32 (read) or 30 (write).
struct BlockRequestResult {
  bool valid = false;
  BlockRequest block{};
};
BlockRequestResult BuildBlockRequest(const CustomCommand& command, bool write);

// Sends the read command block and fetches the data block; bytes 5 to 36 of `block` receive
// the first n reply bytes.
platform::Status vidxu_Block_RegRead(platform::CaptureFilter& control, uint32_t node_id,
                                     BlockRequest& block, const Trace& trace);

// Sends the write data block (bytes 5 to 4+n of `block`), then the write command block.
platform::Status vidxu_Block_RegWrite(platform::CaptureFilter& control, uint32_t node_id,
                                      const BlockRequest& block, const Trace& trace);

// The block unit as a row's transport: custom commands on the last block probe's node. The
// unit has no register read; its register writes and I2C transfers take the 2595 unit's
// command blocks on the last 2595 probe's node.
std::shared_ptr<ChipTransport> MakeBlockXuTransport(
    std::shared_ptr<platform::CaptureFilter> filter);

}  // namespace vendorlib
