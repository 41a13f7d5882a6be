#pragma once

#include <cstdint>

#include "audio/audio_channel_map.h"
#include "audio/audio_channels.h"
#include "audio/audio_context.h"

// The extension-unit variant (type 1): the product's own extension unit on the capture filter
// that the detection made the target. A channel set is selector 0x15 with (channel, value) and
// then the commit, selector 0x17 with 1; a get reads the six-byte block of selector 0x16.
namespace audio::xu_ops {

// True when the channel set (not the commit) was taken.
bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value);
// The channel's byte of the block; left alone when the block read fails.
bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value);
bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag);
// 1 when the channel's mute byte is non-zero, else 0; left alone when the block read fails.
bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag);
// The same sets, then the channel's byte of the block read back: the set addresses that one
// byte, which must hold the value (the mute: the flag byte itself).
ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value);
ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag);
// Selector 0x1B, one byte; stored only when it is 0 or 1.
bool HeadsetStatus(AudioContext& audio, uint8_t& status);
// Releases the target and the kept controls.
void Release(AudioContext& audio);

}  // namespace audio::xu_ops
