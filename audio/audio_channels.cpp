#include "audio/audio_channels.h"

#include <mutex>

#include "audio/audio_channel_map.h"
#include "audio/audio_variants.h"

namespace audio {
namespace {

constexpr ChannelMap kInputMap{
    .volume_register = 0x0112,
    .mute_register = 0x0115,
    .module_volume = 0x12,
    .module_mute = 0x15,
    .iic_volume = 0x12,
    .iic_mute_read = 0x15,
    .iic_mute_write = 0x1A,
    .xu_volume = 0,
    .xu_mute = 3,
    .ac97_register = 0x16,
    .ac97_mono = false,
    .ac97_volume_label = nullptr,
    .ac97_mute_label = nullptr,
    .volume_name = "TAVRO_Audio_Aux_Set_Volume",
    .volume_get_name = nullptr,
    .mute_name = "TAVRO_Audio_Aux_Mute",
};

constexpr ChannelMap kEarphoneMap{
    .volume_register = 0x0110,
    .mute_register = 0x0113,
    .module_volume = 0x10,
    .module_mute = 0x13,
    .iic_volume = 0x10,
    .iic_mute_read = 0x13,
    .iic_mute_write = 0x18,
    .xu_volume = 1,
    .xu_mute = 4,
    .ac97_register = 0x04,
    .ac97_mono = false,
    .ac97_volume_label = "HeadPhone Volume",
    .ac97_mute_label = "HeadPhoneMute",
    .volume_name = "TAVRO_Audio_HeadPhone_Set_Volume",
    .volume_get_name = "TAVRO_Audio_HeadPhone_Get_Volume",
    .mute_name = "TAVRO_Audio_HeadPhone_Mute",
};

constexpr ChannelMap kMicMap{
    .volume_register = 0x0111,
    .mute_register = 0x0114,
    .module_volume = 0x11,
    .module_mute = 0x14,
    .iic_volume = 0x11,
    .iic_mute_read = 0x14,
    .iic_mute_write = 0x19,
    .xu_volume = 2,
    .xu_mute = 5,
    .ac97_register = 0x0E,
    .ac97_mono = true,
    .ac97_volume_label = "MIC Volume",
    .ac97_mute_label = "MIC Mute",
    .volume_name = "TAVRO_Audio_MIC_Set_Volume",
    .volume_get_name = nullptr,
    .mute_name = "TAVRO_Audio_MIC_Mute",
};

}  // namespace

const ChannelMap& ChannelMapOf(AudioChannel channel) {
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

bool ChannelVolume(AudioContext& audio, AudioChannel channel, uint8_t direction, uint8_t& value) {
  std::lock_guard lock(audio.operation_mutex);
  const AudioVariant& variant = VariantOf(audio.device_type);
  if (direction == kDirectionSet) return variant.volume_set(audio, ChannelMapOf(channel), value);
  if (direction == kDirectionGet) return variant.volume_get(audio, ChannelMapOf(channel), value);
  return false;
}

bool ChannelMute(AudioContext& audio, AudioChannel channel, uint8_t direction, uint8_t& value) {
  std::lock_guard lock(audio.operation_mutex);
  const AudioVariant& variant = VariantOf(audio.device_type);
  if (direction == kDirectionSet) return variant.mute_set(audio, ChannelMapOf(channel), value);
  if (direction == kDirectionGet) return variant.mute_get(audio, ChannelMapOf(channel), value);
  return false;
}

ChannelCheck SetVolumeAndReadBack(AudioContext& audio, AudioChannel channel, uint8_t volume) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).volume_set_checked(audio, ChannelMapOf(channel), volume);
}

ChannelCheck SetMuteAndReadBack(AudioContext& audio, AudioChannel channel, uint8_t flag) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).mute_set_checked(audio, ChannelMapOf(channel), flag);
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
  return VariantOf(audio.device_type).headset_status(audio, status);
}

bool TAVRO_Audio_Get_Input_Status(AudioContext& audio, uint8_t& status) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).input_status(audio, status);
}

bool TAVRO_Audio_Get_Controller_Status(AudioContext& audio, uint8_t& status) {
  std::lock_guard lock(audio.operation_mutex);
  return VariantOf(audio.device_type).controller_status(audio, status);
}

}  // namespace audio
