#pragma once

#include <cstdint>
#include <optional>

#include "audio/audio_context.h"

// The volume and mute of the three channels and the three status reads, on whatever variant
// the detection found. Each operation takes the context's operation lock for its whole run, so
// operations of two threads never overlap on the device.
namespace audio {

// Channel operations: `direction` 0 sends `value`, 1 fills it; any other direction fails and
// changes nothing. True on success. What a failed get leaves in `value` is that of the variant:
// types 0 and 5 store the byte the library call left (the address byte after a time-out),
// type 6 stores 0, the others leave it alone. Volumes are the raw hardware byte, except on
// type 2, where they are an attenuation step 0 to 31 (31 loudest); mutes are 1 for muted.
// Type 3 sets report true whatever the module transfer gave; type 4 answers none of them.

// Input-audio volume.
bool TAVRO_Audio_Aux_Set_Volume(AudioContext& audio, uint8_t direction, uint8_t& value);
// Earphone volume.
bool TAVRO_Audio_HeadPhone_Set_Volume(AudioContext& audio, uint8_t direction, uint8_t& value);
// Microphone volume.
bool TAVRO_Audio_MIC_Set_Volume(AudioContext& audio, uint8_t direction, uint8_t& value);
// Input-audio mute.
bool TAVRO_Audio_Aux_Mute(AudioContext& audio, uint8_t direction, uint8_t& value);
// Earphone mute.
bool TAVRO_Audio_HeadPhone_Mute(AudioContext& audio, uint8_t direction, uint8_t& value);
// Microphone mute.
bool TAVRO_Audio_MIC_Mute(AudioContext& audio, uint8_t direction, uint8_t& value);

// The same operations by channel.
bool ChannelVolume(AudioContext& audio, AudioChannel channel, uint8_t direction, uint8_t& value);
bool ChannelMute(AudioContext& audio, AudioChannel channel, uint8_t direction, uint8_t& value);

// How a channel send ended, read back from the whole register that holds the channel, not
// only the channel's field: a send that landed garbled, or a read-modify-write that put
// something else into the register's other fields, is not kept.
struct ChannelCheck {
  // The value the send keeps the register's other fields from (type 2) was read and trusted;
  // when false nothing was sent. True where the send needs no reading.
  bool prepared = false;
  bool sent = false;  // the device took the send
  bool read = false;  // the register could be read back afterwards
  bool kept = false;  // it holds exactly what the send left there
  // The channel's volume or mute (1 muted, 0 sounding) in what was read back; nullopt when it
  // was not read or the register shows none (type 2: left and right attenuation differ).
  std::optional<uint8_t> value{};
  uint32_t written = 0;  // the whole register as the send meant to leave it
  uint32_t held = 0;     // the whole register as read back (when `read`)
};

// Sends the channel's volume (or mute flag, 0 or 1) as the set direction of ChannelVolume (or
// ChannelMute) does, then reads the register that holds it back. The mixer never reads back;
// the terminal tool uses these to tell whether the device holds what it sent. Type 3 counts a
// send as taken whatever the module answered (its read-back decides); type 4 sends nothing.
ChannelCheck SetVolumeAndReadBack(AudioContext& audio, AudioChannel channel, uint8_t volume);
ChannelCheck SetMuteAndReadBack(AudioContext& audio, AudioChannel channel, uint8_t flag);

// Status reads; each may update `status` and returns true when the read succeeded.
// Headset: 1 when a headset is plugged in (types 0, 5: 0x0116; 1: selector 0x1B; 6: IIC 0x16).
bool TAVRO_Audio_Get_Headset_Status(AudioContext& audio, uint8_t& status);
// Input audio: 1 when present (types 0, 5: 0x0117; 6: IIC 0x17).
bool TAVRO_Audio_Get_Input_Status(AudioContext& audio, uint8_t& status);
// Game controller: non-zero when attached (types 0, 4, 5: 0x010C; 3: module 0x0C; 6: IIC 0x0C).
// Types 0, 4, 5 set the status even when the read failed.
bool TAVRO_Audio_Get_Controller_Status(AudioContext& audio, uint8_t& status);

// Which operations a device type answers at all.
struct AudioSupport {
  bool channels = false;  // volume and mute
  bool headset = false;
  bool input = false;
  bool controller = false;
  bool hdcp_switch = false;
  uint8_t max_volume = 0xFF;  // 31 on the AC97 variant
};
AudioSupport SupportOf(AudioDeviceType type);

}  // namespace audio
