/*
 * Carries the volume, mute and headset operations over extension-unit properties. The channel
 * operations take their channel number from the map and share SetChannel and GetChannel; the
 * checked sets add a read-back. Reads land in a local buffer first, so a failed one leaves the
 * caller's value untouched.
 */
#include "audio/audio_xu_variant.h"

#include <array>

#include "audio/audio_transports.h"
#include "audio/read_back.h"

namespace audio::xu_ops {
namespace {

constexpr uint8_t kXuSetChannel = 0x15;
constexpr uint8_t kXuBlock = 0x16;
constexpr uint8_t kXuCommit = 0x17;
constexpr uint8_t kXuHeadset = 0x1B;
constexpr size_t kXuBlockSize = 6;

bool SetChannel(AudioContext& audio, uint8_t channel, uint8_t value) {
  uint8_t pair[2] = {channel, value};
  const platform::Status result = XuSetProperty(audio, kXuSetChannel, pair);
  // The commit goes out even when the set failed, and its own result does not reach the caller.
  uint8_t commit[1] = {1};
  (void)XuSetProperty(audio, kXuCommit, commit);
  return result.ok();
}

bool GetChannel(AudioContext& audio, uint8_t channel, uint8_t& value) {
  std::array<uint8_t, kXuBlockSize> block{};
  if (!XuGetProperty(audio, kXuBlock, block)) return false;
  // The channel indexes the block directly, so the map must give a number below kXuBlockSize.
  value = block[channel];
  return true;
}

// The channel set, then the channel's byte read back.
ChannelCheck SetChannelChecked(AudioContext& audio, uint8_t channel, uint8_t value, bool mute) {
  if (!SetChannel(audio, channel, value)) return {.prepared = true};
  return ReadByteChannelBack(value, mute,
                             [&](uint8_t& held) { return GetChannel(audio, channel, held); });
}

}  // namespace

bool VolumeSet(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  return SetChannel(audio, map.xu_volume, value);
}

bool VolumeGet(AudioContext& audio, const ChannelMap& map, uint8_t& value) {
  return GetChannel(audio, map.xu_volume, value);
}

bool MuteSet(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  return SetChannel(audio, map.xu_mute, flag);
}

bool MuteGet(AudioContext& audio, const ChannelMap& map, uint8_t& flag) {
  uint8_t byte = 0;
  if (!GetChannel(audio, map.xu_mute, byte)) return false;
  // A byte of 2 reads as 1 here, whereas MuteSetChecked compares the raw byte: after setting 1, a
  // held 2 gives value 1 but not kept.
  flag = byte != 0 ? 1 : 0;
  return true;
}

ChannelCheck VolumeSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t value) {
  return SetChannelChecked(audio, map.xu_volume, value, false);
}

ChannelCheck MuteSetChecked(AudioContext& audio, const ChannelMap& map, uint8_t flag) {
  return SetChannelChecked(audio, map.xu_mute, flag, true);
}

bool HeadsetStatus(AudioContext& audio, uint8_t& status) {
  uint8_t byte[1] = {0};
  if (!XuGetProperty(audio, kXuHeadset, byte)) return false;
  // A byte of 2 or more still returns true with the status unchanged, so success does not mean a
  // new status.
  if (byte[0] <= 1) status = byte[0];
  return true;
}

void Release(AudioContext& audio) {
  audio.xu.Release();
}

}  // namespace audio::xu_ops
