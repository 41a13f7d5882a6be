#pragma once

#include <cstdint>

#include "audio/audio_channel_map.h"
#include "audio/audio_channels.h"
#include "audio/audio_context.h"
#include "audio/audio_switch.h"

// The HID variant (type 6): the audio registers live in the MCU behind the bridge's IIC bus,
// reached with the bridge's HID command reports. Every read stores the value byte of the reply
// (0 when the transfer was not carried out) and is true when the exchange was carried out.
namespace audio::hid_ops {

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value);
bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value);
// The mutes are written to registers of their own and read back from the register file.
bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag);
bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag);
// The same writes, then the register that reads see read back whole.
ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value);
ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag);
// IIC registers 0x16, 0x17 and 0x0C, taken as read.
bool HeadsetStatus(AudioContext& audio, uint8_t& status);
bool InputStatus(AudioContext& audio, uint8_t& status);
bool ControllerStatus(AudioContext& audio, uint8_t& status);
// IIC register 0x0B.
bool Switch(AudioContext& audio, uint8_t flag);
// The same write, then IIC register 0x0B read back.
SwitchCheck SwitchChecked(AudioContext& audio, uint8_t flag);
// IIC register 0xBC, value 1: the program ends.
bool ExitNotice(AudioContext& audio);
// Closes the HID bridge and frees its staging buffers.
void Release(AudioContext& audio);

}  // namespace audio::hid_ops
