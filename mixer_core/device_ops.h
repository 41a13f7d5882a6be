#pragma once

#include <cstdint>
#include <optional>

#include "audio/audio_context.h"
#include "audio/audio_types.h"

// The audio operations as the mixer uses them: a read gives a value only when it delivered one,
// whatever a failed read of the variant leaves behind.
namespace mixer {

enum class PresenceStatus { kHeadset, kInput, kController };

// Sends a channel's volume or mute; true when the device took it.
bool SendVolume(audio::AudioContext& audio, audio::AudioChannel channel, uint8_t volume);
bool SendMute(audio::AudioContext& audio, audio::AudioChannel channel, uint8_t muted);

// A channel's volume or mute (1 = muted) as the device holds it; nullopt when the read failed.
std::optional<uint8_t> ReadVolume(audio::AudioContext& audio, audio::AudioChannel channel);
std::optional<uint8_t> ReadMute(audio::AudioContext& audio, audio::AudioChannel channel);

// Reads a presence status into `status`, which changes only when the read succeeded (and, as
// the variant decides, not for values it does not report). True when the read succeeded.
bool ReadStatusInto(audio::AudioContext& audio, PresenceStatus which, uint8_t& status);

}  // namespace mixer
