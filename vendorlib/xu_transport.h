#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "platform/video_backend.h"
#include "vendorlib/requests.h"
#include "vendorlib/trace.h"

// Register, I2C and custom-command access through the vendor extension units of a capture
// filter. Every routine runs with the library mutex held by the caller, takes the row's filter
// control and the node id found by the probe of its unit, and returns 1 (done) or 0 (failed).
// Requests that do not fit the unit's fixed-size controls fail before anything is sent.
namespace vendorlib {

// The node ids of the last successful native, 2595 and block probes.
struct XuNodeIds {
  uint32_t native = 0;
  uint32_t xu2595 = 0;
  uint32_t block = 0;
};

// Node id on which the 2595 unit answers its memory protocol.
constexpr uint32_t kXu2595MemoryNodeId = 3;

// ---- Native extension unit ----

// Sets the length of the next variable-length transfer (selector 1).
int vidxu_SetLength(platform::KsFilterControl& control, uint32_t node_id, uint8_t length);

// Reads `request.length` (1 to 4) bytes at `request.address` into `request.value`, newest
// command generation first (XU_XDATA_EX_READ, XU_XDATA_READ, XU_REG_READ).
int vidxu_RegRead(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                  const Trace& trace);

// Writes the low `request.length` bytes of `request.value`, newest generation first
// (XU_XDATA_EX_WRITE, XU_XDATA_WRITE, XU_REG_WRITE).
int vidxu_RegWrite(platform::KsFilterControl& control, uint32_t node_id, const RegRequest& request,
                   const Trace& trace);

// XU_XDATA_READ only (used by the chip-generation probe). After a failure the length control
// stays at 3.
int vidxu_RegRead_Ex(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                     const Trace& trace);

// I2C read into `request.data` (data_length bytes): extended form, then legacy form.
int vidxu_I2cRead(platform::KsFilterControl& control, uint32_t node_id, I2CRequest& request,
                  const Trace& trace);

// I2C write of `request.data`: extended form, then legacy form.
int vidxu_I2cWrite(platform::KsFilterControl& control, uint32_t node_id, const I2CRequest& request,
                   const Trace& trace);

// ---- 2595 extension unit ----

// Reads the 16-bit register `request.address` (space 1) into `request.value`.
int vidxu_2595_RegRead(platform::KsFilterControl& control, uint32_t node_id, RegRequest& request,
                       const Trace& trace);

// Writes the low 16 bits of `request.value` to register `request.address` (space 1).
int vidxu_2595_RegWrite(platform::KsFilterControl& control, uint32_t node_id,
                        const RegRequest& request);

// Reads one byte into `request.data[0]`.
int vidxu_2595_I2cRead(platform::KsFilterControl& control, uint32_t node_id, I2CRequest& request,
                       const Trace& trace);

// Writes `request.data[0]`.
int vidxu_2595_I2cWrite(platform::KsFilterControl& control, uint32_t node_id,
                        const I2CRequest& request);

// Reads `bytes.size()` memory bytes from `address` on (memory protocol, node 3). Each byte is
// an address-form query and a one-byte read.
int xu2595_MemRead(platform::KsFilterControl& control, uint16_t address, std::span<uint8_t> bytes);

// Writes `bytes` to memory at `address` (memory protocol, node 3): unlock, up to three write
// attempts 50 ms apart (waits through `clock`), restore of the control registers.
int xu2595_MemWrite(platform::KsFilterControl& control, uint16_t address,
                    std::span<const uint8_t> bytes, platform::Clock& clock);

// ---- Block extension unit ----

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
int vidxu_Block_RegRead(platform::KsFilterControl& control, uint32_t node_id, BlockRequest& block,
                        const Trace& trace);

// Sends the write data block (bytes 5 to 4+n of `block`), then the write command block.
int vidxu_Block_RegWrite(platform::KsFilterControl& control, uint32_t node_id,
                         const BlockRequest& block, const Trace& trace);

// ---- Custom commands, by the selected row's unit kind ----

// Runs `command` as a read on the unit of `kind`; its data array is replaced by the reply.
// The 2595 retries wait through `clock`.
int vidxu_Custom_CMD_Read(platform::KsFilterControl& control, XuKind kind, const XuNodeIds& nodes,
                          CustomCommand& command, platform::Clock& clock, const Trace& trace);

// Runs `command` as a write on the unit of `kind`.
int vidxu_Custom_CMD_Write(platform::KsFilterControl& control, XuKind kind, const XuNodeIds& nodes,
                           const CustomCommand& command, platform::Clock& clock,
                           const Trace& trace);

}  // namespace vendorlib
