#pragma once

#include <cstdint>
#include <optional>

#include "audio/audio_channels.h"
#include "audio/audio_switch.h"

// Readings that the changing operations can rely on: the old value a read-modify-write keeps,
// and the read-back of the register a send changed.
namespace audio {

// Reads a register until two readings agree (at most three readings), so that one answer the
// device dropped or garbled is never taken for what the register holds: a read-modify-write
// built on it would write the garbage back into the register's other fields. `read` fills its
// argument and tells whether the read succeeded. False when a read fails or no two of three
// readings agree; `value` is set only on success.
template <typename Value, typename Read>
bool ReadAgreeing(Value& value, Read read) {
  Value first{};
  Value second{};
  if (!read(first) || !read(second)) return false;
  if (first != second) {
    Value third{};
    if (!read(third) || (third != first && third != second)) return false;
    second = third;
  }
  value = second;
  return true;
}

// Reads back the switch's location after a send the device took: `read` fills the byte there
// and tells whether the read succeeded. The device keeps the send when that byte is
// `expected`; a reading that differs is taken once more, so that one garbled answer does not
// count. `flag_bits` are the bits of the byte that hold the switch.
template <typename Read>
SwitchCheck ReadSwitchBack(uint8_t expected, uint8_t flag_bits, Read read) {
  SwitchCheck check;
  check.sent = true;
  uint8_t held = 0;
  check.read = read(held);
  if (check.read && held != expected) check.read = read(held);
  check.kept = check.read && held == expected;
  check.flag = (held & flag_bits) != 0 ? 1 : 0;
  return check;
}

// Reads back the whole register that holds a channel after a send the device took: kept when
// it holds `expected` exactly, a reading that differs taken once more. `read` fills the
// register's value and tells whether the read succeeded; `field` gives the channel's volume or
// mute in a register value (nullopt when the value shows none).
template <typename Value, typename Read, typename Field>
ChannelCheck ReadChannelBack(Value expected, Read read, Field field) {
  ChannelCheck check;
  check.prepared = true;
  check.sent = true;
  check.written = expected;
  Value held{};
  check.read = read(held);
  if (check.read && held != expected) check.read = read(held);
  if (!check.read) return check;
  check.kept = held == expected;
  check.value = field(held);
  check.held = held;
  return check;
}

// The same for a register of one byte that holds the channel's value itself (a volume, or a
// mute flag of 0 or 1).
template <typename Read>
ChannelCheck ReadByteChannelBack(uint8_t expected, bool mute, Read read) {
  return ReadChannelBack(expected, read, [mute](uint8_t held) -> std::optional<uint8_t> {
    return mute ? static_cast<uint8_t>(held != 0 ? 1 : 0) : held;
  });
}

}  // namespace audio
