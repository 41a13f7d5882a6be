/*
 * Reads a channel's volume or mute straight from the simulated hardware, so a test can check what
 * arrived without asking the mixer. Both readers try the register file, then the AC97 codec, then
 * the MCU; the first one present answers, and -1 means there is none.
 */
#pragma once

#include <cstdint>

#include "audio/audio_types.h"
#include "devsim/audio_variants.h"

namespace tonebox_test {

// What a simulated device holds for a channel, read from its model (types 0, 2, 5 and 6).
inline uint16_t VolumeRegister(audio::AudioChannel channel) {
  switch (channel) {
    case audio::AudioChannel::kInput:
      return devsim::kAudioRegInputVolume;
    case audio::AudioChannel::kEarphone:
      return devsim::kAudioRegEarphoneVolume;
    case audio::AudioChannel::kMic:
      return devsim::kAudioRegMicVolume;
  }
  return 0;
}

inline uint16_t MuteRegister(audio::AudioChannel channel) {
  // Relies on each channel's mute register lying three above its volume register.
  return static_cast<uint16_t>(VolumeRegister(channel) + 3);
}

inline uint8_t Ac97Register(audio::AudioChannel channel) {
  switch (channel) {
    case audio::AudioChannel::kInput:
      return devsim::kAc97Input;
    case audio::AudioChannel::kEarphone:
      return devsim::kAc97Headphone;
    case audio::AudioChannel::kMic:
      return devsim::kAc97Mic;
  }
  return 0;
}

inline int DeviceVolume(const devsim::SimAudioMachine& sim, audio::AudioChannel channel) {
  if (sim.registers) return sim.registers->Register(VolumeRegister(channel));
  // The codec's low five bits hold attenuation, so the scale is turned round: 0x0B (11) reads as
  // volume 20, and 0 as 31.
  if (sim.ac97) return 31 - (sim.ac97->CodecRegister(Ac97Register(channel)) & 0x1F);
  // The MCU is addressed by one byte, the low byte of the register file's address.
  if (sim.mcu_audio)
    return sim.machine->mcu->Register(static_cast<uint8_t>(VolumeRegister(channel) & 0xFF));
  return -1;
}

inline int DeviceMute(const devsim::SimAudioMachine& sim, audio::AudioChannel channel) {
  if (sim.registers) return sim.registers->Register(MuteRegister(channel));
  // Mute is the top bit of the 16-bit codec register: 0x800B gives 1, 0x000B gives 0.
  if (sim.ac97) return sim.ac97->CodecRegister(Ac97Register(channel)) >> 15;
  if (sim.mcu_audio)
    return sim.machine->mcu->Register(static_cast<uint8_t>(MuteRegister(channel) & 0xFF));
  return -1;
}

}  // namespace tonebox_test
