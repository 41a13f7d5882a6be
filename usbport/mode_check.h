#pragma once

#include <cstdint>
#include <functional>

#include "bridge/bridge_device.h"
#include "bridge/mcu_register_map.h"

namespace usbport {

// The check reads MCU_REG_MODE and MCU_REG_WORKING of the MCU behind the bridge.
using bridge::MCU_REG_MODE;
using bridge::MCU_REG_WORKING;

enum class ModeCheckOutcome {
  kGoOn,         // the refresh goes on
  kCloseDialog,  // the device is still working after the message: close as if confirmed
  kDeviceGone,   // the device went away during the check: nothing was shown
};

// What the check found the device doing when it is in its working mode.
enum class WorkingState {
  kWorking,  // the device streams (MCU_REG_WORKING non-zero, or unreadable)
  kStandby,  // the device is idle
};

// Tells the user what the device is doing and returns when the user has confirmed it (message
// box "burnbox" with an OK button).
using ShowWorkingState = std::function<void(WorkingState state)>;

// The working/standby check, run after the bridge is open and the port check gave kSuperSpeed.
// Reads MCU_REG_MODE (a failed read counts as 1). When it is 1, reads MCU_REG_WORKING (a
// failed read counts as non-zero) and shows kWorking when non-zero, else kStandby; after the
// user's OK it reads MCU_REG_WORKING again and asks to close the dialog when that is non-zero.
// Any other mode: nothing is shown, kGoOn. A read that fails because the device is gone ends
// the check with kDeviceGone: an unplugged device is not a device that streams.
ModeCheckOutcome RunModeCheck(bridge::BridgeDevice& device, const ShowWorkingState& show_state);

}  // namespace usbport
