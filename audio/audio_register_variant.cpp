/*
 * Turns raw register replies into a byte, a 0/1 flag or a presence status for the templates of the
 * register variants, which supply the custom command.
 */
#include "audio/audio_register_variant.h"

namespace audio::register_ops {

bool ByteRead(AudioContext& audio, uint8_t command, uint16_t address, uint8_t& value) {
  std::array<uint8_t, 32> reply{};
  const bool ok = RegisterRead(audio, command, address, reply);
  value = reply[0];
  return ok;
}

bool FlagRead(AudioContext& audio, uint8_t command, uint16_t address, uint8_t& flag) {
  std::array<uint8_t, 32> reply{};
  const bool ok = RegisterRead(audio, command, address, reply);
  flag = reply[0] != 0 ? 1 : 0;
  return ok;
}

bool PresenceRead(AudioContext& audio, uint8_t command, uint16_t address, uint8_t& status) {
  std::array<uint8_t, 32> reply{};
  if (!RegisterRead(audio, command, address, reply)) return false;
  // A reply of 2 or more still returns true but leaves the caller's status, so set it beforehand.
  if (reply[0] <= 1) status = reply[0];
  return true;
}

uint8_t ReadProductCodeByte(AudioContext& audio, uint8_t command, std::array<uint8_t, 32>& buffer) {
  // Low byte first: 0x01A0 goes out as 0xA0, 0x01.
  buffer[0] = static_cast<uint8_t>(kProductCodeRegister & 0xFF);
  buffer[1] = static_cast<uint8_t>(kProductCodeRegister >> 8);
  audio.adapter.LibCustomRead(0, command, 2, buffer);
  return buffer[0];
}

}  // namespace audio::register_ops
