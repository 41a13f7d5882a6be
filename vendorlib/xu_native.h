#pragma once

#include <cstdint>
#include <memory>

#include "platform/device_error.h"
#include "platform/video_backend.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/requests.h"
#include "vendorlib/trace.h"

// Register, I2C and custom-command access through the chip's native extension unit: a length
// control (selector 1) and the command generations of the chip's firmware, newest first.
// Requests that do not fit the unit's fixed-size controls fail before anything is sent.
namespace vendorlib {

// Sets the length of the next variable-length transfer (selector 1).
platform::Status vidxu_SetLength(platform::CaptureFilter& control, uint32_t node_id,
                                 uint8_t length);

// Reads `request.length` (1 to 4) bytes at `request.address` into `request.value`, newest
// command generation first (XU_XDATA_EX_READ, XU_XDATA_READ, XU_REG_READ).
platform::Status vidxu_RegRead(platform::CaptureFilter& control, uint32_t node_id,
                               RegRequest& request, const Trace& trace);

// Writes the low `request.length` bytes of `request.value`, newest generation first
// (XU_XDATA_EX_WRITE, XU_XDATA_WRITE, XU_REG_WRITE).
platform::Status vidxu_RegWrite(platform::CaptureFilter& control, uint32_t node_id,
                                const RegRequest& request, const Trace& trace);

// XU_XDATA_READ only (used by the chip-generation probe). After a failure the length control
// stays at 3.
platform::Status vidxu_RegRead_Ex(platform::CaptureFilter& control, uint32_t node_id,
                                  RegRequest& request, const Trace& trace);

// I2C read into `request.data` (data_length bytes): extended form, then legacy form.
platform::Status vidxu_I2cRead(platform::CaptureFilter& control, uint32_t node_id,
                               I2CRequest& request, const Trace& trace);

// I2C write of `request.data`: extended form, then legacy form.
platform::Status vidxu_I2cWrite(platform::CaptureFilter& control, uint32_t node_id,
                                const I2CRequest& request, const Trace& trace);

// 1 when the native unit's XU_XDATA_READ of 4 bytes at address 0 gives a value whose bits 4 to
// 7 read 0xB (the newer chip generation), else 0.
int VideoChipGeneration(platform::CaptureFilter& filter, uint32_t native_node, const Trace& trace);

// The native unit as a row's transport (node: the last native probe's).
std::shared_ptr<ChipTransport> MakeNativeXuTransport(
    std::shared_ptr<platform::CaptureFilter> filter);

}  // namespace vendorlib
