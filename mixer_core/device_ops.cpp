/*
 * Wraps the audio layer's channel calls and status reads for the mixer. Sends and reads go through
 * the same channel call, told apart by the direction, and what a read delivers reaches the caller
 * only after it succeeded.
 */
#include "mixer_core/device_ops.h"

#include "audio/audio_channels.h"

namespace mixer {

// The parameter is a copy, so anything the call writes back to it does not reach the caller.
bool SendVolume(audio::AudioContext& audio, audio::AudioChannel channel, uint8_t volume) {
  return audio::ChannelVolume(audio, channel, audio::kDirectionSet, volume);
}

bool SendMute(audio::AudioContext& audio, audio::AudioChannel channel, uint8_t muted) {
  return audio::ChannelMute(audio, channel, audio::kDirectionSet, muted);
}

std::optional<uint8_t> ReadVolume(audio::AudioContext& audio, audio::AudioChannel channel) {
  uint8_t value = 0;
  if (!audio::ChannelVolume(audio, channel, audio::kDirectionGet, value)) return std::nullopt;
  return value;
}

std::optional<uint8_t> ReadMute(audio::AudioContext& audio, audio::AudioChannel channel) {
  uint8_t value = 0;
  if (!audio::ChannelMute(audio, channel, audio::kDirectionGet, value)) return std::nullopt;
  return value;
}

bool ReadStatusInto(audio::AudioContext& audio, PresenceStatus which, uint8_t& status) {
  // The read works on a copy: some variants leave a byte behind when the read fails.
  uint8_t value = status;
  // Stays false for a value outside the three cases, so `status` is then left as it was.
  bool read = false;
  switch (which) {
    case PresenceStatus::kHeadset:
      read = audio::TAVRO_Audio_Get_Headset_Status(audio, value);
      break;
    case PresenceStatus::kInput:
      read = audio::TAVRO_Audio_Get_Input_Status(audio, value);
      break;
    case PresenceStatus::kController:
      read = audio::TAVRO_Audio_Get_Controller_Status(audio, value);
      break;
  }
  if (read) status = value;
  return read;
}

}  // namespace mixer
