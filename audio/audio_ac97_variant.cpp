#include "audio/audio_ac97_variant.h"

#include <array>
#include <optional>

#include "audio/audio_transports.h"
#include "audio/read_back.h"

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

// Sets or clears the switch bit, keeping the register's other bits as two readings that agree
// show them; `written` is the byte sent.
bool WriteSwitchBit(AudioContext& audio, uint8_t flag, uint8_t& written) {
  uint8_t data[1] = {0};
  if (!ReadAgreeing(data[0], [&](uint8_t& held) { return ReadSwitchRegister(audio, held); }))
    return false;
  data[0] = flag != 0 ? static_cast<uint8_t>(data[0] | kSwitchBit)
                      : static_cast<uint8_t>(data[0] & ~kSwitchBit);
  uint8_t subaddress[1] = {kSwitchI2cRegister};
  written = data[0];
  return audio.adapter.LibI2CWrite(kSwitchI2cSlave, subaddress, data) == kSOk;
}

// The codec register a read-modify-write keeps the other fields from: two readings that agree.
bool ReadCodecTrusted(AudioContext& audio, uint8_t reg, uint16_t& value) {
  return ReadAgreeing(value, [&](uint16_t& held) { return Ac97Read(audio, reg, held); });
}

// The codec register with the attenuation of `step` (below kSteps), the other fields of `old`.
uint16_t WithStep(const ChannelMap& map, uint16_t old, uint8_t step) {
  return map.ac97_mono ? static_cast<uint16_t>((old & kMonoKeep) | kMonoTable[step])
                       : static_cast<uint16_t>((old & kStereoKeep) | kStereoTable[step]);
}

uint16_t WithMute(uint16_t old, uint8_t flag) {
  return flag != 0 ? static_cast<uint16_t>(old | kMuteBit) : static_cast<uint16_t>(old & ~kMuteBit);
}

// The step whose attenuation the codec register holds; nullopt when none does (left and right
// differ, or the microphone's left byte is not 0).
std::optional<uint8_t> StepOf(const ChannelMap& map, uint16_t value) {
  const uint16_t attenuation = value & kAttenuationBits;
  const auto& table = map.ac97_mono ? kMonoTable : kStereoTable;
  for (size_t v = 0; v < table.size(); ++v) {
    if (table[v] == attenuation) return static_cast<uint8_t>(v);
  }
  return std::nullopt;
}

// Reads the channel's codec register (trusted), writes what `change` makes of it and traces
// the value written under `label`. `written` receives it. False when a step fails.
template <typename Change>
bool ChangeCodec(AudioContext& audio, const ChannelMap& map, Change change, const char* label,
                 const char* format, bool& prepared, uint16_t& written) {
  uint16_t old_value = 0;
  prepared = ReadCodecTrusted(audio, map.ac97_register, old_value);
  if (!prepared) return false;
  written = change(old_value);
  if (!Ac97Write(audio, map.ac97_register, written)) return false;
  if (label != nullptr) audio.trace(format, label, written);
  return true;
}

// ChangeCodec, then the whole codec register read back; `field` gives the channel's value in it.
template <typename Change, typename Field>
ChannelCheck ChangeCodecChecked(AudioContext& audio, const ChannelMap& map, Change change,
                                const char* label, const char* format, Field field) {
  ChannelCheck check;
  uint16_t written = 0;
  if (!ChangeCodec(audio, map, change, label, format, check.prepared, written)) return check;
  return ReadChannelBack(
      written, [&](uint16_t& held) { return Ac97Read(audio, map.ac97_register, held); }, field);
}

constexpr const char* kVolumeTrace = "%s:0x%04X";
constexpr const char* kMuteTrace = "%s:0x%X";

}  // namespace

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t step) {
  if (step >= kSteps) return false;
  bool prepared = false;
  uint16_t written = 0;
  return ChangeCodec(
      audio, map, [&](uint16_t old) { return WithStep(map, old, step); }, map.ac97_volume_label,
      kVolumeTrace, prepared, written);
}

ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t step) {
  if (step >= kSteps) return {.prepared = true};
  return ChangeCodecChecked(
      audio, map, [&](uint16_t old) { return WithStep(map, old, step); }, map.ac97_volume_label,
      kVolumeTrace, [&](uint16_t held) { return StepOf(map, held); });
}

bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& step) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  const std::optional<uint8_t> held = StepOf(map, value);
  if (held) step = *held;
  return held.has_value();
}

bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  bool prepared = false;
  uint16_t written = 0;
  return ChangeCodec(
      audio, map, [&](uint16_t old) { return WithMute(old, flag); }, map.ac97_mute_label,
      kMuteTrace, prepared, written);
}

ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  return ChangeCodecChecked(
      audio, map, [&](uint16_t old) { return WithMute(old, flag); }, map.ac97_mute_label,
      kMuteTrace,
      [](uint16_t held) -> std::optional<uint8_t> {
        return static_cast<uint8_t>((held & kMuteBit) != 0 ? 1 : 0);
      });
}

bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  uint16_t value = 0;
  if (!Ac97Read(audio, map.ac97_register, value)) return false;
  flag = (value & kMuteBit) != 0 ? 1 : 0;
  return true;
}

bool Switch(AudioContext& audio, uint8_t flag) {
  uint8_t written = 0;
  return WriteSwitchBit(audio, flag, written);
}

SwitchCheck SwitchChecked(AudioContext& audio, uint8_t flag) {
  uint8_t written = 0;
  if (!WriteSwitchBit(audio, flag, written)) return {};
  return ReadSwitchBack(written, kSwitchBit,
                        [&](uint8_t& held) { return ReadSwitchRegister(audio, held); });
}

}  // namespace audio::ac97_ops
