#pragma once

#include <cstdint>

#include "platform/guid.h"
#include "vendorlib/result_codes.h"
#include "vendorlib/unit_guids.h"

namespace audio {

// The hardware variant the detection found; every channel, status and switch operation
// dispatches on it. The numbers are fixed.
enum class AudioDeviceType : int32_t {
  AUDIO_DEV_REG = 0,     // register commands through custom command 10
  AUDIO_DEV_XU = 1,      // the product's own extension unit on the capture filter
  AUDIO_DEV_AC97 = 2,    // AC97 codec behind the chip's registers
  AUDIO_DEV_MODULE = 3,  // module commands through custom command 0
  AUDIO_DEV_REG2 = 4,    // controller, switch and product code through custom command 26 only
  AUDIO_DEV_REG3 = 5,    // register commands through custom command 26
  AUDIO_DEV_HID = 6,     // the bridge's HID command reports and the MCU behind its IIC bus
};

// The name of a device type ("AUDIO_DEV_REG", ...); "unknown" for any other value.
const char* AudioDeviceTypeName(AudioDeviceType type);

// Direction byte of the channel operations.
constexpr uint8_t kDirectionSet = 0;
constexpr uint8_t kDirectionGet = 1;

// The three channels of the mixer.
enum class AudioChannel { kInput, kEarphone, kMic };

// The result of a library call that succeeded.
using vendorlib::kSOk;

// Settle delay at the start of a detection and of each HID attempt.
constexpr uint32_t kSettleDelayMs = 500;

// The audio module the newer-generation variants may carry on the USB bus.
constexpr uint16_t kModuleVendorId = 0xEB1A;
constexpr uint16_t kModuleProductId = 0x5125;

// The product's own audio extension unit.
inline const platform::Guid kProductXuGuid =
    vendorlib::GuidFromRegistryForm("{63610682-5070-49AB-B8CC-B3855E8D221D}");

// Capture filters whose controls a detection keeps.
constexpr size_t kMaxXuControls = 24;

// Library registers and custom commands of the register variants.
constexpr uint16_t kChipIdentityRegister = 0x0000;
constexpr uint16_t kProductCodeRegister = 0x01A0;
constexpr uint8_t kCustomRegister = 10;
constexpr uint8_t kCustomRegister2 = 26;
constexpr uint8_t kCustomModule = 0;

}  // namespace audio
