#pragma once

#include <cstdint>

#include "audio/audio_channel_map.h"
#include "audio/audio_channels.h"
#include "audio/audio_context.h"

// The module variant (type 3): module commands through custom command 0. Each transfer of a
// set, and of the earphone volume get, is traced first as "[operation name] 0x<value>".
namespace audio::module_ops {

// True whatever the module transfer gave.
bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value);
// The first reply byte, stored on success only.
bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value);
// True whatever the module transfer gave.
bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag);
bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag);
// The same sets (taken whatever the transfer gave), then the module register read back whole.
ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value);
ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag);
// Module command 0x0C; the first reply byte, stored on success only.
bool ControllerStatus(AudioContext& audio, uint8_t& status);

}  // namespace audio::module_ops
