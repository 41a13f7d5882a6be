#include "audio/audio_channels.h"

#include <array>
#include <mutex>

#include "audio/audio_transports.h"

namespace audio {
namespace {

// Where each channel lives in every transport.
struct ChannelMap {
  uint16_t volume_register;  // types 0, 5
  uint16_t mute_register;
  uint8_t module_volume;  // type 3
  uint8_t module_mute;
  uint8_t iic_volume;  // type 6
  uint8_t iic_mute_read;
  uint8_t iic_mute_write;
  uint8_t xu_volume;  // type 1: channel numbers of the unit
  uint8_t xu_mute;
  uint8_t ac97_register;  // type 2
  bool ac97_mono;
  const char* volume_name;      // the operation's name in the module traces
  const char* volume_get_name;  // null: the get direction has no trace
  const char* mute_name;
};

constexpr ChannelMap kInputMap{0x0112,  0x0115,
                               0x12,    0x15,
                               0x12,    0x15,
                               0x1A,    0,
                               3,       0x16,
                               false,   "TAVRO_Audio_Aux_Set_Volume",
                               nullptr, "TAVRO_Audio_Aux_Mute"};
constexpr ChannelMap kEarphoneMap{0x0110,
                                  0x0113,
                                  0x10,
                                  0x13,
                                  0x10,
                                  0x13,
                                  0x18,
                                  1,
                                  4,
                                  0x04,
                                  false,
                                  "TAVRO_Audio_HeadPhone_Set_Volume",
                                  "TAVRO_Audio_HeadPhone_Get_Volume",
                                  "TAVRO_Audio_HeadPhone_Mute"};
constexpr ChannelMap kMicMap{0x0111,  0x0114,
                             0x11,    0x14,
                             0x11,    0x14,
                             0x19,    2,
                             5,       0x0E,
                             true,    "TAVRO_Audio_MIC_Set_Volume",
                             nullptr, "TAVRO_Audio_MIC_Mute"};

constexpr uint16_t kHeadsetRegister = 0x0116;
constexpr uint16_t kInputStatusRegister = 0x0117;
constexpr uint16_t kControllerRegister = 0x010C;
constexpr uint8_t kIicHeadset = 0x16;
constexpr uint8_t kIicInputStatus = 0x17;
constexpr uint8_t kIicController = 0x0C;
constexpr uint8_t kModuleController = 0x0C;
constexpr uint32_t kXuSetChannel = 0x15;
constexpr uint32_t kXuBlock = 0x16;
constexpr uint32_t kXuCommit = 0x17;
constexpr uint32_t kXuHeadset = 0x1B;
constexpr size_t kXuBlockSize = 6;

// AC97 attenuation: index v (0 to 31, 31 loudest) gives 31 - v in both bytes (stereo) or in
// the low byte only (mono).
constexpr size_t kAc97Steps = 32;
constexpr std::array<uint16_t, kAc97Steps> Ac97Table(bool mono) {
  std::array<uint16_t, kAc97Steps> table{};
  for (size_t v = 0; v < kAc97Steps; ++v) {
    const auto step = static_cast<uint16_t>(kAc97Steps - 1 - v);
    table[v] = mono ? step : static_cast<uint16_t>(step * 0x0101);
  }
  return table;
}
constexpr std::array<uint16_t, kAc97Steps> kStereoTable = Ac97Table(false);
constexpr std::array<uint16_t, kAc97Steps> kMonoTable = Ac97Table(true);
constexpr uint16_t kStereoKeep = 0xE0E0;
constexpr uint16_t kMonoKeep = 0xFFE0;
constexpr uint16_t kAttenuationBits = 0x1F1F;
constexpr uint16_t kAc97Mute = 0x8000;

const ChannelMap& MapOf(AudioChannel channel) {
  switch (channel) {
    case AudioChannel::kInput:
      return kInputMap;
    case AudioChannel::kEarphone:
      return kEarphoneMap;
    case AudioChannel::kMic:
      break;
  }
  return kMicMap;
}

// The custom command of the register variants' channel operations.
uint8_t RegisterCommandOf(AudioDeviceType type) {
  return type == AudioDeviceType::AUDIO_DEV_REG ? kCustomRegister : kCustomRegister2;
}

// ---- Extension unit ----

bool XuSetChannel(AudioContext& audio, uint8_t channel, uint8_t value) {
  uint8_t pair[2] = {channel, value};
  const int32_t result = XuSetProperty(audio, kXuSetChannel, pair);
  uint8_t commit[1] = {1};
  XuSetProperty(audio, kXuCommit, commit);
  return result == kSOk;
}

bool XuGetChannel(AudioContext& audio, uint8_t channel, uint8_t& value) {
  std::array<uint8_t, kXuBlockSize> block{};
  if (XuGetProperty(audio, kXuBlock, block) != kSOk) return false;
  value = block[channel];
  return true;
}

// ---- AC97 ----

void TraceAc97Volume(AudioContext& audio, const ChannelMap& map, uint16_t value) {
  if (&map == &kEarphoneMap) audio.trace("HeadPhone Volume:0x%04X", value);
  if (&map == &kMicMap) audio.trace("MIC Volume:0x%04X", value);
}

void TraceAc97Mute(AudioContext& audio, const ChannelMap& map, uint16_t value) {
  if (&map == &kEarphoneMap) audio.trace("HeadPhoneMute:0x%X", value);
  if (&map == &kMicMap) audio.trace("MIC Mute:0x%X", value);
}

bool Ac97VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t step) {
  if (step >= kAc97Steps) return false;
  uint16_t old_value = 0;
  if (!Ac97Read(audio, map.ac97_register, old_value)) return false;
  const uint16_t new_value =
      map.ac97_mono ? static_cast<uint16_t>((old_value & kMonoKeep) | kMonoTable[step])
                    : static_cast<uint16_t>((old_value & kStereoKeep) | kStereoTable[step]);
  if (!Ac97Write(audio, map.ac97_register, new_value)) return false;
  TraceAc97Volume(audio, map, new_value);
  return true;
}

bool Ac97VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& step) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  const uint16_t attenuation = value & kAttenuationBits;
  const auto& table = map.ac97_mono ? kMonoTable : kStereoTable;
  for (size_t v = 0; v < table.size(); ++v) {
    if (table[v] != attenuation) continue;
    step = static_cast<uint8_t>(v);
    return true;
  }
  return false;  // left and right differ: no step matches
}

bool Ac97MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  value = flag != 0 ? static_cast<uint16_t>(value | kAc97Mute)
                    : static_cast<uint16_t>(value & ~kAc97Mute);
  if (!Ac97Write(audio, map.ac97_register, value)) return false;
  TraceAc97Mute(audio, map, value);
  return true;
}

bool Ac97MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  flag = (value & kAc97Mute) != 0 ? 1 : 0;
  return true;
}

// ---- The four operations by type ----

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3:
      return RegisterWrite(audio, RegisterCommandOf(audio.device_type), map.volume_register, value);
    case AudioDeviceType::AUDIO_DEV_XU:
      return XuSetChannel(audio, map.xu_volume, value);
    case AudioDeviceType::AUDIO_DEV_AC97:
      return Ac97VolumeSet(audio, map, value);
    case AudioDeviceType::AUDIO_DEV_MODULE:
      audio.trace("[%s] 0x%X", map.volume_name, value);
      ModuleWrite(audio, map.module_volume, value);
      return true;
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterWrite(audio, map.iic_volume, value);
    default:
      return false;
  }
}

bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value) {
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3: {
      std::array<uint8_t, 32> reply{};
      const bool ok =
          RegisterRead(audio, RegisterCommandOf(audio.device_type), map.volume_register, reply);
      value = reply[0];
      return ok;
    }
    case AudioDeviceType::AUDIO_DEV_XU:
      return XuGetChannel(audio, map.xu_volume, value);
    case AudioDeviceType::AUDIO_DEV_AC97:
      return Ac97VolumeGet(audio, map, value);
    case AudioDeviceType::AUDIO_DEV_MODULE:
      if (map.volume_get_name != nullptr) audio.trace("[%s] 0x%X", map.volume_get_name, value);
      return ModuleRead(audio, map.module_volume, value);
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterRead(audio, map.iic_volume, value);
    default:
      return false;
  }
}

bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3:
      return RegisterWrite(audio, RegisterCommandOf(audio.device_type), map.mute_register, flag);
    case AudioDeviceType::AUDIO_DEV_XU:
      return XuSetChannel(audio, map.xu_mute, flag);
    case AudioDeviceType::AUDIO_DEV_AC97:
      return Ac97MuteSet(audio, map, flag);
    case AudioDeviceType::AUDIO_DEV_MODULE:
      audio.trace("[%s] 0x%X", map.mute_name, flag);
      ModuleWrite(audio, map.module_mute, flag);
      return true;
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterWrite(audio, map.iic_mute_write, flag);
    default:
      return false;
  }
}

bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3: {
      std::array<uint8_t, 32> reply{};
      const bool ok =
          RegisterRead(audio, RegisterCommandOf(audio.device_type), map.mute_register, reply);
      flag = reply[0] != 0 ? 1 : 0;
      return ok;
    }
    case AudioDeviceType::AUDIO_DEV_XU: {
      uint8_t byte = 0;
      if (!XuGetChannel(audio, map.xu_mute, byte)) return false;
      flag = byte != 0 ? 1 : 0;
      return true;
    }
    case AudioDeviceType::AUDIO_DEV_AC97:
      return Ac97MuteGet(audio, map, flag);
    case AudioDeviceType::AUDIO_DEV_MODULE:
      return ModuleRead(audio, map.module_mute, flag);
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterRead(audio, map.iic_mute_read, flag);
    default:
      return false;
  }
}

// Headset and input status of the register variants: a value other than 0 or 1 is not taken.
bool RegisterPresence(AudioContext& audio, uint16_t address, uint8_t& status) {
  std::array<uint8_t, 32> reply{};
  if (!RegisterRead(audio, RegisterCommandOf(audio.device_type), address, reply)) return false;
  if (reply[0] <= 1) status = reply[0];
  return true;
}

}  // namespace

bool ChannelVolume(AudioContext& audio, AudioChannel channel, uint8_t direction, uint8_t& value) {
  std::lock_guard lock(audio.operation_mutex);
  if (direction == kDirectionSet) return VolumeSet(audio, MapOf(channel), value);
  if (direction == kDirectionGet) return VolumeGet(audio, MapOf(channel), value);
  return false;
}

bool ChannelMute(AudioContext& audio, AudioChannel channel, uint8_t direction, uint8_t& value) {
  std::lock_guard lock(audio.operation_mutex);
  if (direction == kDirectionSet) return MuteSet(audio, MapOf(channel), value);
  if (direction == kDirectionGet) return MuteGet(audio, MapOf(channel), value);
  return false;
}

bool TAVRO_Audio_Aux_Set_Volume(AudioContext& audio, uint8_t direction, uint8_t& value) {
  return ChannelVolume(audio, AudioChannel::kInput, direction, value);
}

bool TAVRO_Audio_HeadPhone_Set_Volume(AudioContext& audio, uint8_t direction, uint8_t& value) {
  return ChannelVolume(audio, AudioChannel::kEarphone, direction, value);
}

bool TAVRO_Audio_MIC_Set_Volume(AudioContext& audio, uint8_t direction, uint8_t& value) {
  return ChannelVolume(audio, AudioChannel::kMic, direction, value);
}

bool TAVRO_Audio_Aux_Mute(AudioContext& audio, uint8_t direction, uint8_t& value) {
  return ChannelMute(audio, AudioChannel::kInput, direction, value);
}

bool TAVRO_Audio_HeadPhone_Mute(AudioContext& audio, uint8_t direction, uint8_t& value) {
  return ChannelMute(audio, AudioChannel::kEarphone, direction, value);
}

bool TAVRO_Audio_MIC_Mute(AudioContext& audio, uint8_t direction, uint8_t& value) {
  return ChannelMute(audio, AudioChannel::kMic, direction, value);
}

bool TAVRO_Audio_Get_Headset_Status(AudioContext& audio, uint8_t& status) {
  std::lock_guard lock(audio.operation_mutex);
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3:
      return RegisterPresence(audio, kHeadsetRegister, status);
    case AudioDeviceType::AUDIO_DEV_XU: {
      uint8_t byte[1] = {0};
      if (XuGetProperty(audio, kXuHeadset, byte) != kSOk) return false;
      if (byte[0] <= 1) status = byte[0];
      return true;
    }
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterRead(audio, kIicHeadset, status);
    default:
      return false;
  }
}

bool TAVRO_Audio_Get_Input_Status(AudioContext& audio, uint8_t& status) {
  std::lock_guard lock(audio.operation_mutex);
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3:
      return RegisterPresence(audio, kInputStatusRegister, status);
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterRead(audio, kIicInputStatus, status);
    default:
      return false;
  }
}

bool TAVRO_Audio_Get_Controller_Status(AudioContext& audio, uint8_t& status) {
  std::lock_guard lock(audio.operation_mutex);
  switch (audio.device_type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG2:
    case AudioDeviceType::AUDIO_DEV_REG3: {
      std::array<uint8_t, 32> reply{};
      const bool ok =
          RegisterRead(audio, RegisterCommandOf(audio.device_type), kControllerRegister, reply);
      status = reply[0] != 0 ? 1 : 0;
      return ok;
    }
    case AudioDeviceType::AUDIO_DEV_MODULE:
      return ModuleRead(audio, kModuleController, status);
    case AudioDeviceType::AUDIO_DEV_HID:
      return IicRegisterRead(audio, kIicController, status);
    default:
      return false;
  }
}

AudioSupport SupportOf(AudioDeviceType type) {
  switch (type) {
    case AudioDeviceType::AUDIO_DEV_REG:
    case AudioDeviceType::AUDIO_DEV_REG3:
    case AudioDeviceType::AUDIO_DEV_HID:
      return {true, true, true, true, true, 0xFF};
    case AudioDeviceType::AUDIO_DEV_XU:
      return {true, true, false, false, false, 0xFF};
    case AudioDeviceType::AUDIO_DEV_AC97:
      return {true, false, false, false, true, 31};
    case AudioDeviceType::AUDIO_DEV_MODULE:
      return {true, false, false, true, false, 0xFF};
    case AudioDeviceType::AUDIO_DEV_REG2:
      return {false, false, false, true, true, 0xFF};
  }
  return {};
}

}  // namespace audio
