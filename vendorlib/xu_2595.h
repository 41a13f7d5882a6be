#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/clock.h"
#include "platform/device_error.h"
#include "platform/video_backend.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/requests.h"
#include "vendorlib/trace.h"

// Register, I2C, memory and custom-command access through the 2595 extension unit: 32-byte
// command blocks on selector 2, and a memory protocol on node 3.
namespace vendorlib {

// Node id on which the 2595 unit answers its memory protocol.
constexpr uint32_t kXu2595MemoryNodeId = 3;

// Reads the 16-bit register `request.address` (space 1) into `request.value`.
platform::Status vidxu_2595_RegRead(platform::CaptureFilter& control, uint32_t node_id,
                                    RegRequest& request, const Trace& trace);

// Writes the low 16 bits of `request.value` to register `request.address` (space 1).
platform::Status vidxu_2595_RegWrite(platform::CaptureFilter& control, uint32_t node_id,
                                     const RegRequest& request);

// Reads one byte into `request.data[0]`.
platform::Status vidxu_2595_I2cRead(platform::CaptureFilter& control, uint32_t node_id,
                                    I2CRequest& request, const Trace& trace);

// Writes `request.data[0]`.
platform::Status vidxu_2595_I2cWrite(platform::CaptureFilter& control, uint32_t node_id,
                                     const I2CRequest& request);

// Reads `bytes.size()` memory bytes from `address` on (memory protocol, node 3). Each byte is
// an address-form query and a one-byte read.
platform::Status xu2595_MemRead(platform::CaptureFilter& control, uint16_t address,
                                std::span<uint8_t> bytes);

// Writes `bytes` to memory at `address` (memory protocol, node 3): unlock, up to three write
// attempts 50 ms apart (waits through `clock`), restore of the control registers.
platform::Status xu2595_MemWrite(platform::CaptureFilter& control, uint16_t address,
                                 std::span<const uint8_t> bytes, platform::Clock& clock);

// The 2595 unit as a row's transport (node: the last 2595 probe's). Its custom commands retry
// after 50 ms waits through the context's clock.
std::shared_ptr<ChipTransport> Make2595XuTransport(std::shared_ptr<platform::CaptureFilter> filter);

}  // namespace vendorlib
