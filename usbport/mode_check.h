#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/bridge_device.h"
#include "bridge/mcu_register_map.h"
#include "updater_settings/settings.h"

namespace usbport {

// The check reads MCU_REG_MODE and MCU_REG_WORKING of the MCU behind the bridge.
using bridge::MCU_REG_MODE;
using bridge::MCU_REG_WORKING;

enum class ModeCheckOutcome {
  kGoOn,         // the refresh goes on
  kCloseDialog,  // the device is still working after the message: close as if confirmed
};

// Shows one message to the user and returns when the user has confirmed it (message box
// "burnbox" with an OK button).
using ShowMessage = std::function<void(const std::string& text)>;

// The working/standby check, run after the bridge is open and the port check gave kSuperSpeed.
// Reads MCU_REG_MODE (a failed read counts as 1). When it is 1, reads MCU_REG_WORKING (a
// failed read counts as non-zero) and shows `msg_usb_port_3_Working_Mode` when non-zero, else
// `msg_usb_port_3_Standby_Mode`; after the user's OK it reads MCU_REG_WORKING again and asks
// to close the dialog when that is non-zero. Any other mode: no message, kGoOn.
ModeCheckOutcome RunModeCheck(bridge::BridgeDevice& device,
                              const updater_settings::Settings& settings,
                              const ShowMessage& show_message);

}  // namespace usbport
