#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/device_error.h"
#include "platform/hid_backend.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/requests.h"
#include "vendorlib/trace.h"

// Register and I2C access over the chip's vendor feature reports: the command report 0x87,
// the data report 0x93 and the extended command report 0x97. Every routine runs with the
// library lock held by the caller. Requests that do not fit the 40-byte reports fail before
// anything is sent.
namespace vendorlib {

constexpr uint8_t kHidCommandReport = 0x87;
constexpr uint8_t kHidDataReport = 0x93;
constexpr uint8_t kHidExtendedReport = 0x97;
constexpr size_t kHidCommandPayload = 4;
constexpr size_t kHidDataPayload = 40;

// Largest requests the reports carry: the extended read takes at most 34 sub-address bytes
// and returns at most 39 data bytes; the extended write at most 34 sub-address and data bytes.
constexpr size_t kHidMaxReadSubaddress = 34;
constexpr size_t kHidMaxReadData = 39;
constexpr size_t kHidMaxWriteBytes = 34;

// Reads `request.length` (1 to 4) bytes at `request.address` into `request.value` (the reply's
// first four bytes, low byte first). The 16-bit command is used on a newer-generation chip or
// for an address above 0xFF, the 8-bit one otherwise.
platform::Status hidreg_RegRead(platform::HidConnection& handle, RegRequest& request,
                                const Trace& trace);

// Writes the low `request.length` (1 to 4) bytes of `request.value` to `request.address`.
platform::Status hidreg_RegWrite(platform::HidConnection& handle, const RegRequest& request,
                                 const Trace& trace);

// I2C read of `request.data_length` bytes into `request.data`: the extended command first,
// the legacy command (with a separate sub-address write) when the chip does not take it.
platform::Status hidi2c_Read(platform::HidConnection& handle, I2CRequest& request,
                             const Trace& trace);

// I2C write of the sub-address and `request.data`: extended command first, then legacy.
platform::Status hidi2c_Write(platform::HidConnection& handle, const I2CRequest& request,
                              const Trace& trace);

// 1 when the chip reports the newer generation (high nibble 0xB or 0xC of the first byte at
// 16-bit address 0), else 0 (also when the exchange fails).
int hid_ChipGeneration(platform::HidConnection& handle);

// The status of the last legacy I2C transfer: register 5 AND 0x10, not 0 when it failed. When
// the status register cannot be read the transfer cannot be confirmed and 0x10 is returned.
uint32_t hid_I2CStatus(platform::HidConnection& handle, const Trace& trace);

// The feature reports as a row's transport.
std::shared_ptr<ChipTransport> MakeHidTransport(std::shared_ptr<platform::HidConnection> handle);

}  // namespace vendorlib
