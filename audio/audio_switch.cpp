#include "audio/audio_switch.h"

#include <mutex>

#include "audio/audio_transports.h"

namespace audio {
namespace {

constexpr uint16_t kSwitchRegister = 0x010E;
constexpr uint16_t kSwitchRegister2 = 0x010B;
constexpr uint16_t kSwitchI2cSlave = 0x90;
constexpr uint8_t kSwitchI2cRegister = 0x11;
constexpr uint8_t kSwitchBit = 0x01;
constexpr uint8_t kIicSwitch = 0x0B;
constexpr uint8_t kIicExitNotice = 0xBC;

// Type 2: bit 0 of the I2C register, the other bits as read.
bool I2cSwitch(AudioContext& audio, uint8_t flag) {
  uint8_t subaddress[1] = {kSwitchI2cRegister};
  uint8_t data[1] = {0};
  if (audio.adapter.LibI2CRead(kSwitchI2cSlave, subaddress, data) != kSOk) return false;
  data[0] = flag != 0 ? static_cast<uint8_t>(data[0] | kSwitchBit)
                      : static_cast<uint8_t>(data[0] & ~kSwitchBit);
  subaddress[0] = kSwitchI2cRegister;
  return audio.adapter.LibI2CWrite(kSwitchI2cSlave, subaddress, data) == kSOk;
}

}  // namespace

bool TAVRO_Audio_Set_HDCP(AudioContext& audio, uint8_t flag) {
  std::lock_guard lock(audio.operation_mutex);
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
      return RegisterWrite(audio, kCustomRegister, kSwitchRegister, flag);
    case AudioDeviceType::AUDIO_DEV_REG3:
      return RegisterWrite(audio, kCustomRegister2, kSwitchRegister, flag);
    case AudioDeviceType::AUDIO_DEV_REG2:
      return RegisterWrite(audio, kCustomRegister2, kSwitchRegister2, flag);
    case AudioDeviceType::AUDIO_DEV_AC97:
      return I2cSwitch(audio, flag);
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterWrite(audio, kIicSwitch, flag);
    default:
      return false;
  }
}

bool TAVRO_Audio_Exit_Notice(AudioContext& audio) {
  std::lock_guard lock(audio.operation_mutex);
  if (audio.device_type != AudioDeviceType::AUDIO_DEV_HID) return false;
  return IicRegisterWrite(audio, kIicExitNotice, 0x01);
}

}  // namespace audio
