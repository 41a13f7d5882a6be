#pragma once

#include <cstdint>
#include <span>

#include "audio/audio_channel_map.h"
#include "audio/audio_channels.h"
#include "audio/audio_context.h"
#include "audio/audio_switch.h"

// How each device type carries out each audio operation: one row of operations per
// `AudioDeviceType`, chosen by the type in `VariantOf` and nowhere else. An operation a type
// does not have is an explicit entry from the "none" set below. Every operation runs inside a
// public audio operation: the caller holds `operation_mutex`.
namespace audio {

// Channel operations: a set sends `value`; a get fills it (what a failed get leaves there is
// the variant's own, see audio_channels.h).
using ChannelSet = bool (*)(AudioContext& audio, const ChannelMap& map, uint8_t value);
using ChannelGet = bool (*)(AudioContext& audio, const ChannelMap& map, uint8_t& value);
// A channel set, then the register that holds the channel read back whole.
using ChannelSetChecked = ChannelCheck (*)(AudioContext& audio, const ChannelMap& map,
                                           uint8_t value);
// Status reads: may update `status`; true when the read succeeded.
using StatusRead = bool (*)(AudioContext& audio, uint8_t& status);
// The on/off switch; true on success.
using SwitchSet = bool (*)(AudioContext& audio, uint8_t flag);
// The same send, then the switch's location read back.
using SwitchSetChecked = SwitchCheck (*)(AudioContext& audio, uint8_t flag);
// The exit notice; true when it was sent.
using ExitNotice = bool (*)(AudioContext& audio);
// The product kind of the type.
using ProductKindRead = int32_t (*)(AudioContext& audio);
// Closes the channel the detection opened for the type (the library is stopped by the caller).
using ChannelRelease = void (*)(AudioContext& audio);

struct AudioVariant {
  AudioDeviceType type = AudioDeviceType::AUDIO_DEV_REG;
  const char* name = nullptr;  // "AUDIO_DEV_REG", ...
  AudioSupport support;        // what the type answers; the programs ask it before offering
  ChannelSet volume_set = nullptr;
  ChannelGet volume_get = nullptr;
  ChannelSet mute_set = nullptr;
  ChannelGet mute_get = nullptr;
  ChannelSetChecked volume_set_checked = nullptr;
  ChannelSetChecked mute_set_checked = nullptr;
  StatusRead headset_status = nullptr;
  StatusRead input_status = nullptr;
  StatusRead controller_status = nullptr;
  SwitchSet switch_set = nullptr;
  SwitchSetChecked switch_set_checked = nullptr;
  ExitNotice exit_notice = nullptr;
  ProductKindRead product_kind = nullptr;
  ChannelRelease release = nullptr;
};

// The row of `type`. Any value other than the seven types gets the row of an unknown type:
// every operation fails, the product kind is 0, nothing is released, the name is "unknown".
const AudioVariant& VariantOf(AudioDeviceType type);

// The rows of the seven types, in the order of their numbers.
std::span<const AudioVariant> AudioVariants();

// ---- The entries of a type that has no such operation ----

// False; nothing is sent and `value` is left alone.
bool NoChannelSet(AudioContext& audio, const ChannelMap& map, uint8_t value);
bool NoChannelGet(AudioContext& audio, const ChannelMap& map, uint8_t& value);
// Nothing sent, nothing read.
ChannelCheck NoChannelCheck(AudioContext& audio, const ChannelMap& map, uint8_t value);
// False; the status is left alone.
bool NoStatusRead(AudioContext& audio, uint8_t& status);
// False; nothing is sent.
bool NoSwitch(AudioContext& audio, uint8_t flag);
// Nothing sent, nothing read.
SwitchCheck NoSwitchCheck(AudioContext& audio, uint8_t flag);
bool NoExitNotice(AudioContext& audio);
// 0: the product kind of a value that is no device type.
int32_t NoProductKind(AudioContext& audio);
// Nothing to close: the type's only channel is the library, which the caller stops.
void NoChannelToRelease(AudioContext& audio);

// The fixed product kind of the types whose kind is not read from the device.
template <int32_t kKind>
int32_t FixedProductKind(AudioContext&) {
  return kKind;
}

}  // namespace audio
