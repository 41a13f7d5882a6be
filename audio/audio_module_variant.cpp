/*
 * Carries the mixer's volume and mute operations to a module's registers through ModuleWrite and
 * ModuleRead, with the channel map choosing the command byte. Plain sets discard the transfer
 * result, so only the checked sets, which read the register back, tell whether the device holds
 * the value.
 */
#include "audio/audio_module_variant.h"

#include "audio/audio_transports.h"
#include "audio/read_back.h"

namespace audio::module_ops {
namespace {

constexpr uint8_t kModuleController = 0x0C;

}  // namespace

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  audio.trace("[%s] 0x%X", map.volume_name, value);
  ModuleWrite(audio, map.module_volume, value);
  return true;
}

bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value) {
  // Runs before the read, so the number traced is the one the caller passed in; channels without a
  // get name are not traced.
  if (map.volume_get_name != nullptr) audio.trace("[%s] 0x%X", map.volume_get_name, value);
  return ModuleRead(audio, map.module_volume, value);
}

bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  audio.trace("[%s] 0x%X", map.mute_name, flag);
  ModuleWrite(audio, map.module_mute, flag);
  return true;
}

bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  return ModuleRead(audio, map.module_mute, flag);
}

ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  // The result is ignored because it is true even after a failed transfer.
  VolumeSet(audio, map, value);
  return ReadByteChannelBack(
      value, false, [&](uint8_t& held) { return ModuleRead(audio, map.module_volume, held); });
}

ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  MuteSet(audio, map, flag);
  return ReadByteChannelBack(
      flag, true, [&](uint8_t& held) { return ModuleRead(audio, map.module_mute, held); });
}

bool ControllerStatus(AudioContext& audio, uint8_t& status) {
  return ModuleRead(audio, kModuleController, status);
}

}  // namespace audio::module_ops
