#pragma once

#include <cstdint>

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
