/*
 * Turns the build's vendor and product ID macros into the pair of HID identities, checking at
 * compile time that they are defined and in range, so a bad setting stops the build instead of
 * showing up at run time.
 */
#include "audio/hid_identities.h"

#if !defined(CAPTOOLS_BRIDGE_MAKER_VID) || !defined(CAPTOOLS_BRIDGE_MAKER_PID) || \
    !defined(CAPTOOLS_DEFAULT_VID) || !defined(CAPTOOLS_DEFAULT_PID)
#error "the HID identities must come from the build settings"
#endif

// An ID of 0xFFFF passes, while 0x10000 or a negative number fails.
static_assert(CAPTOOLS_BRIDGE_MAKER_VID >= 0 && CAPTOOLS_BRIDGE_MAKER_VID <= 0xFFFF &&
                  CAPTOOLS_BRIDGE_MAKER_PID >= 0 && CAPTOOLS_BRIDGE_MAKER_PID <= 0xFFFF,
              "CAPTOOLS_BRIDGE_MAKER_VID/PID must be 16-bit USB IDs");
static_assert(CAPTOOLS_DEFAULT_VID >= 0 && CAPTOOLS_DEFAULT_VID <= 0xFFFF &&
                  CAPTOOLS_DEFAULT_PID >= 0 && CAPTOOLS_DEFAULT_PID <= 0xFFFF,
              "CAPTOOLS_DEFAULT_VID/PID must be 16-bit USB IDs");

namespace audio {

std::array<HidIdentity, 2> AudioHidIdentities() {
  return {HidIdentity{CAPTOOLS_BRIDGE_MAKER_VID, CAPTOOLS_BRIDGE_MAKER_PID},
          HidIdentity{CAPTOOLS_DEFAULT_VID, CAPTOOLS_DEFAULT_PID}};
}

}  // namespace audio
