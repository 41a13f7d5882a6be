#include "audio/audio_ac97_variant.h"

#include <array>

#include "audio/audio_transports.h"
#include "audio/switch_read_back.h"

namespace audio::ac97_ops {
namespace {

// Attenuation: index v (0 to 31, 31 loudest) gives 31 - v in both bytes (stereo) or in the
// low byte only (mono).
constexpr size_t kSteps = 32;
constexpr std::array<uint16_t, kSteps> AttenuationTable(bool mono) {
  std::array<uint16_t, kSteps> table{};
  for (size_t v = 0; v < kSteps; ++v) {
    const auto step = static_cast<uint16_t>(kSteps - 1 - v);
    table[v] = mono ? step : static_cast<uint16_t>(step * 0x0101);
  }
  return table;
}
constexpr std::array<uint16_t, kSteps> kStereoTable = AttenuationTable(false);
constexpr std::array<uint16_t, kSteps> kMonoTable = AttenuationTable(true);
constexpr uint16_t kStereoKeep = 0xE0E0;
constexpr uint16_t kMonoKeep = 0xFFE0;
constexpr uint16_t kAttenuationBits = 0x1F1F;
constexpr uint16_t kMuteBit = 0x8000;

constexpr uint16_t kSwitchI2cSlave = 0x90;
constexpr uint8_t kSwitchI2cRegister = 0x11;
constexpr uint8_t kSwitchBit = 0x01;

// The I2C register that holds the switch bit.
bool ReadSwitchRegister(AudioContext& audio, uint8_t& value) {
  uint8_t subaddress[1] = {kSwitchI2cRegister};
  uint8_t data[1] = {0};
  if (audio.adapter.LibI2CRead(kSwitchI2cSlave, subaddress, data) != kSOk) return false;
  value = data[0];
  return true;
}

// The switch register read until two readings agree (at most three readings), so that one
// garbled answer is not written back into the register's other bits.
bool ReadSwitchRegisterTwice(AudioContext& audio, uint8_t& value) {
  uint8_t first = 0;
  uint8_t second = 0;
  if (!ReadSwitchRegister(audio, first) || !ReadSwitchRegister(audio, second)) return false;
  if (first != second) {
    uint8_t third = 0;
    if (!ReadSwitchRegister(audio, third) || (third != first && third != second)) return false;
    second = third;
  }
  value = second;
  return true;
}

// Sets or clears the switch bit, keeping the register's other bits as read (with `confirmed`,
// as two readings agree); `written` is the byte sent.
bool WriteSwitchBit(AudioContext& audio, uint8_t flag, bool confirmed, uint8_t& written) {
  uint8_t data[1] = {0};
  const bool read =
      confirmed ? ReadSwitchRegisterTwice(audio, data[0]) : ReadSwitchRegister(audio, data[0]);
  if (!read) return false;
  data[0] = flag != 0 ? static_cast<uint8_t>(data[0] | kSwitchBit)
                      : static_cast<uint8_t>(data[0] & ~kSwitchBit);
  uint8_t subaddress[1] = {kSwitchI2cRegister};
  written = data[0];
  return audio.adapter.LibI2CWrite(kSwitchI2cSlave, subaddress, data) == kSOk;
}

}  // namespace

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t step) {
  if (step >= kSteps) return false;
  uint16_t old_value = 0;
  if (!Ac97Read(audio, map.ac97_register, old_value)) return false;
  const uint16_t new_value =
      map.ac97_mono ? static_cast<uint16_t>((old_value & kMonoKeep) | kMonoTable[step])
                    : static_cast<uint16_t>((old_value & kStereoKeep) | kStereoTable[step]);
  if (!Ac97Write(audio, map.ac97_register, new_value)) return false;
  if (map.ac97_volume_label != nullptr) audio.trace("%s:0x%04X", map.ac97_volume_label, new_value);
  return true;
}

bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& step) {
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

bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  value = flag != 0 ? static_cast<uint16_t>(value | kMuteBit)
                    : static_cast<uint16_t>(value & ~kMuteBit);
  if (!Ac97Write(audio, map.ac97_register, value)) return false;
  if (map.ac97_mute_label != nullptr) audio.trace("%s:0x%X", map.ac97_mute_label, value);
  return true;
}

bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  flag = (value & kMuteBit) != 0 ? 1 : 0;
  return true;
}

bool Switch(AudioContext& audio, uint8_t flag) {
  uint8_t written = 0;
  return WriteSwitchBit(audio, flag, false, written);
}

SwitchCheck SwitchChecked(AudioContext& audio, uint8_t flag) {
  uint8_t written = 0;
  if (!WriteSwitchBit(audio, flag, true, written)) return {};
  return ReadSwitchBack(written, kSwitchBit,
                        [&](uint8_t& held) { return ReadSwitchRegister(audio, held); });
}

}  // namespace audio::ac97_ops
