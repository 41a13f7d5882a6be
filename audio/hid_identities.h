#pragma once

#include <array>

#include "audio/audio_detect.h"

namespace audio {

// The two HID identities of the bridge variant, in the order they are tried: the bridge chip
// maker's vendor and product ID, then the product's own (the device IDs burnbox uses). Both
// are build settings (CAPTOOLS_BRIDGE_MAKER_VID/PID, CAPTOOLS_DEFAULT_VID/PID).
std::array<HidIdentity, 2> AudioHidIdentities();

}  // namespace audio
