#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/device_error.h"
#include "platform/guid.h"
#include "platform/video_backend.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/requests.h"

// Register and I2C access through the two vendor property sets that a filter's driver answers
// on the filter itself: kind 3 (Vendor Video) and kind 4 (BDA Vendor). Every call passes one
// buffer as both the request and its answer: the short block of 32 bytes for registers, the
// long block of 104 bytes for I2C. Requests that do not fit the blocks fail before anything is
// sent.
namespace vendorlib {

// Property set of the Vendor Video kind.
extern const platform::Guid kVendorVideoPropertySet;
// Property set of the BDA Vendor kind.
extern const platform::Guid kBdaVendorPropertySet;

constexpr uint32_t kPropRegisterAddress = 0x1005;
constexpr uint32_t kPropRegisterValue = 0x1006;
constexpr uint32_t kPropVendorI2CReadRequest = 0x1029;
constexpr uint32_t kPropVendorI2CData = 0x102A;
constexpr uint32_t kPropBdaI2C = 0x1036;

constexpr size_t kShortBlockSize = 32;
constexpr size_t kLongBlockSize = 104;
constexpr size_t kLongBlockPayloadOffset = 36;
constexpr size_t kLongBlockPayload = 68;  // sub-address plus data; also the most a read returns

// Slave address under which the BDA driver reaches the chip's own 8-bit registers.
constexpr uint8_t kBdaRegisterSlave = 0xFF;

// The two forms of a BDA register request.
enum class BdaRegisterForm { k8Bit, k16Bit };

// Width code of a Vendor Video register request: 2 for length 2, 4 for length 4, else 1.
uint32_t VendorVideoWidthCode(uint8_t length);

// Vendor Video register read: only the low byte of the address reaches the device.
platform::Status sysreg_RegRead(platform::CaptureFilter& control, RegRequest& request);
platform::Status sysreg_RegWrite(platform::CaptureFilter& control, const RegRequest& request);

// Vendor Video I2C: the read request (0x1029) is set, then the data (0x102A) fetched.
platform::Status sysi2c_Read(platform::CaptureFilter& control, I2CRequest& request);
platform::Status sysi2c_Write(platform::CaptureFilter& control, const I2CRequest& request);

// BDA register access in the form chosen by the caller (8-bit: I2C on the pseudo-slave 0xFF;
// 16-bit: the address and value properties).
platform::Status bdareg_RegRead(platform::CaptureFilter& control, RegRequest& request,
                                BdaRegisterForm form);
platform::Status bdareg_RegWrite(platform::CaptureFilter& control, const RegRequest& request,
                                 BdaRegisterForm form);

// BDA I2C: a get of 0x1036 reads, a set writes.
platform::Status bdai2c_Read(platform::CaptureFilter& control, I2CRequest& request);
platform::Status bdai2c_Write(platform::CaptureFilter& control, const I2CRequest& request);

// The Vendor Video set as a row's transport.
std::shared_ptr<ChipTransport> MakeVendorVideoTransport(
    std::shared_ptr<platform::CaptureFilter> filter);
// The BDA Vendor set as a row's transport: a register request takes the 8-bit form when the
// chip's register 0x0A reads below 0xA0 or the address is below 256, the 16-bit form otherwise.
std::shared_ptr<ChipTransport> MakeBdaVendorTransport(
    std::shared_ptr<platform::CaptureFilter> filter);

}  // namespace vendorlib
