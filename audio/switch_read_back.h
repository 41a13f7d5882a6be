#pragma once

#include <cstdint>

#include "audio/audio_switch.h"

namespace audio {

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

}  // namespace audio
