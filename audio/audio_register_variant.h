#pragma once

#include <array>
#include <cstdint>

#include "audio/audio_channel_map.h"
#include "audio/audio_context.h"
#include "audio/audio_transports.h"
#include "audio/read_back.h"

// The register variants (types 0, 4 and 5): the audio registers are reached by register
// commands through one custom command, `kCommand` (10 for type 0, 26 for types 4 and 5). The
// operations are templates on that command so that each row of the variant table names its
// own.
namespace audio::register_ops {

constexpr uint16_t kHeadsetRegister = 0x0116;
constexpr uint16_t kInputStatusRegister = 0x0117;
constexpr uint16_t kControllerRegister = 0x010C;
constexpr uint16_t kSwitchRegister = 0x010E;   // types 0 and 5
constexpr uint16_t kSwitchRegister2 = 0x010B;  // type 4
constexpr uint8_t kProductCodeMask = 0x7F;

// Reads `address` and stores the first byte of the reply, also when the read failed (the byte
// the library call left). True on S_OK.
bool ByteRead(AudioContext& audio, uint8_t command, uint16_t address, uint8_t& value);
// As ByteRead, but stores 1 when that byte is non-zero, else 0.
bool FlagRead(AudioContext& audio, uint8_t command, uint16_t address, uint8_t& flag);
// Headset and input status: a failed read is false and leaves `status`; a successful one is
// true and stores the byte only when it is 0 or 1.
bool PresenceRead(AudioContext& audio, uint8_t command, uint16_t address, uint8_t& status);

// Reads the product code register with `command`, starting from `buffer` (whose first two
// bytes are set to the register address); the first byte of what the call leaves behind.
uint8_t ReadProductCodeByte(AudioContext& audio, uint8_t command, std::array<uint8_t, 32>& buffer);

template <uint8_t kCommand>
bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  return RegisterWrite(audio, kCommand, map.volume_register, value);
}

template <uint8_t kCommand>
bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value) {
  return ByteRead(audio, kCommand, map.volume_register, value);
}

template <uint8_t kCommand>
bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  return RegisterWrite(audio, kCommand, map.mute_register, flag);
}

template <uint8_t kCommand>
bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  return FlagRead(audio, kCommand, map.mute_register, flag);
}

// The volume written, then its register read back: it must hold the value.
template <uint8_t kCommand>
ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  if (!RegisterWrite(audio, kCommand, map.volume_register, value)) return {.prepared = true};
  return ReadByteChannelBack(value, false, [&](uint8_t& held) {
    return ByteRead(audio, kCommand, map.volume_register, held);
  });
}

// The mute flag written, then its register read back whole: it must hold the flag byte itself,
// not just some non-zero byte that a mute get would take for "muted".
template <uint8_t kCommand>
ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  if (!RegisterWrite(audio, kCommand, map.mute_register, flag)) return {.prepared = true};
  return ReadByteChannelBack(flag, true, [&](uint8_t& held) {
    return ByteRead(audio, kCommand, map.mute_register, held);
  });
}

template <uint8_t kCommand>
bool HeadsetStatus(AudioContext& audio, uint8_t& status) {
  return PresenceRead(audio, kCommand, kHeadsetRegister, status);
}

template <uint8_t kCommand>
bool InputStatus(AudioContext& audio, uint8_t& status) {
  return PresenceRead(audio, kCommand, kInputStatusRegister, status);
}

// The status becomes 1 or 0 even when the read failed: a read abandoned at its time limit
// leaves the address byte 0x0C, so 1.
template <uint8_t kCommand>
bool ControllerStatus(AudioContext& audio, uint8_t& status) {
  return FlagRead(audio, kCommand, kControllerRegister, status);
}

// The switch flag written to `kRegister`.
template <uint8_t kCommand, uint16_t kRegister>
bool Switch(AudioContext& audio, uint8_t flag) {
  return RegisterWrite(audio, kCommand, kRegister, flag);
}

// The switch flag written to `kRegister`, then read back from it.
template <uint8_t kCommand, uint16_t kRegister>
SwitchCheck SwitchChecked(AudioContext& audio, uint8_t flag) {
  if (!RegisterWrite(audio, kCommand, kRegister, flag)) return {};
  return ReadSwitchBack(flag, 0xFF,
                        [&](uint8_t& held) { return ByteRead(audio, kCommand, kRegister, held); });
}

// The product code register, bit 7 cleared (a failed read leaves the address byte 0xA0: 32).
template <uint8_t kCommand>
int32_t ProductKind(AudioContext& audio) {
  std::array<uint8_t, 32> buffer{};
  return ReadProductCodeByte(audio, kCommand, buffer) & kProductCodeMask;
}

}  // namespace audio::register_ops
