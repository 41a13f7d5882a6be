#include "audio/audio_hid_variant.h"

#include "audio/audio_transports.h"
#include "audio/read_back.h"

namespace audio::hid_ops {
namespace {

constexpr uint8_t kIicHeadset = 0x16;
constexpr uint8_t kIicInputStatus = 0x17;
constexpr uint8_t kIicController = 0x0C;
constexpr uint8_t kIicSwitch = 0x0B;
constexpr uint8_t kIicExitNotice = 0xBC;

}  // namespace

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  return IicRegisterWrite(audio, map.iic_volume, value);
}

bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value) {
  return IicRegisterRead(audio, map.iic_volume, value);
}

bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  return IicRegisterWrite(audio, map.iic_mute_write, flag);
}

bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  return IicRegisterRead(audio, map.iic_mute_read, flag);
}

ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  if (!IicRegisterWrite(audio, map.iic_volume, value)) return {.prepared = true};
  return ReadByteChannelBack(
      value, false, [&](uint8_t& held) { return IicRegisterRead(audio, map.iic_volume, held); });
}

ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  if (!IicRegisterWrite(audio, map.iic_mute_write, flag)) return {.prepared = true};
  return ReadByteChannelBack(
      flag, true, [&](uint8_t& held) { return IicRegisterRead(audio, map.iic_mute_read, held); });
}

bool HeadsetStatus(AudioContext& audio, uint8_t& status) {
  return IicRegisterRead(audio, kIicHeadset, status);
}

bool InputStatus(AudioContext& audio, uint8_t& status) {
  return IicRegisterRead(audio, kIicInputStatus, status);
}

bool ControllerStatus(AudioContext& audio, uint8_t& status) {
  return IicRegisterRead(audio, kIicController, status);
}

bool Switch(AudioContext& audio, uint8_t flag) {
  return IicRegisterWrite(audio, kIicSwitch, flag);
}

SwitchCheck SwitchChecked(AudioContext& audio, uint8_t flag) {
  if (!IicRegisterWrite(audio, kIicSwitch, flag)) return {};
  return ReadSwitchBack(flag, 0xFF,
                        [&](uint8_t& held) { return IicRegisterRead(audio, kIicSwitch, held); });
}

bool ExitNotice(AudioContext& audio) {
  return IicRegisterWrite(audio, kIicExitNotice, 0x01);
}

void Release(AudioContext& audio) {
  hid::CloseHidDevice(audio.hid_bridge.record);
  audio.hid_bridge.staging.Release();
}

}  // namespace audio::hid_ops
