#pragma once

#include <cstdint>

#include "audio/audio_types.h"

// Where each of the three channels lives in every transport. The per-type operations
// (audio_variants.h) take the map of the channel they work on and use the fields of their own
// transport.
namespace audio {

struct ChannelMap {
  uint16_t volume_register = 0;  // register transport (types 0, 5): 16-bit address
  uint16_t mute_register = 0;
  uint8_t module_volume = 0;  // module command (type 3)
  uint8_t module_mute = 0;
  uint8_t iic_volume = 0;  // IIC register of the MCU (type 6); the mutes are written elsewhere
  uint8_t iic_mute_read = 0;
  uint8_t iic_mute_write = 0;
  uint8_t xu_volume = 0;  // channel number in the extension unit's six-byte block (type 1)
  uint8_t xu_mute = 0;
  uint8_t ac97_register = 0;                // codec register (type 2)
  bool ac97_mono = false;                   // the microphone's register holds one attenuation byte
  const char* ac97_volume_label = nullptr;  // trace label after an AC97 volume write; null: none
  const char* ac97_mute_label = nullptr;    // trace label after an AC97 mute write; null: none
  const char* volume_name = nullptr;        // the operation's name in the module traces
  const char* volume_get_name = nullptr;    // null: the get direction has no module trace
  const char* mute_name = nullptr;
};

// The map of `channel`.
const ChannelMap& ChannelMapOf(AudioChannel channel);

}  // namespace audio
