#pragma once

#include <cstdint>

#include "audio/audio_channel_map.h"
#include "audio/audio_channels.h"
#include "audio/audio_context.h"
#include "audio/audio_switch.h"

// The AC97 variant (type 2): each channel is one codec register holding its attenuation and
// its mute bit, so every write is a read-modify-write that keeps the other fields. The old
// value it keeps them from is taken only when two readings agree: one reading the device
// dropped or garbled would otherwise be written back into the register. Volumes are
// attenuation steps 0 to 31 (31 loudest). The switch is bit 0 of register 0x11 of the I2C
// device 0x90, changed the same way.
namespace audio::ac97_ops {

// A step of 32 or more is refused before any transfer.
bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t step);
// False when the read fails or left and right attenuation differ (no step matches).
bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& step);
bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag);
bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag);
// The same read-modify-writes, then the whole codec register read back: it must hold exactly
// the value written.
ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t step);
ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag);
// Bit 0 of the I2C register, the other bits as read.
bool Switch(AudioContext& audio, uint8_t flag);
// The same read-modify-write, then the whole I2C register read back.
SwitchCheck SwitchChecked(AudioContext& audio, uint8_t flag);

}  // namespace audio::ac97_ops
