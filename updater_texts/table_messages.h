#pragma once

#include <string>

#include "firmware/updater_view.h"
#include "updater_settings/settings.h"
#include "usbport/mode_check.h"
#include "words/language.h"

// The messages of setting.cfg's message table: each has its key there, whose text replaces the
// built-in one; a text from the file is shown as it is written, the built-in one in `language`.
// The texts are read from `settings` on every call; nothing is kept.
namespace updater_texts {

// The message line for one of the workers' messages: msg_update_uptodate, msg_update_pass,
// msg_usb_update_fail or msg_mcu_update_fail.
std::string UpdaterMessageText(firmware::UpdaterMessage message,
                               const updater_settings::Settings& settings,
                               const words::Language& language = words::English());

// What the refresh shows when the device is not on a SuperSpeed port: the text of
// `msg_usb_port_2` (message box "burnbox", OK; the dialog then closes as if confirmed).
std::string PortCheckMessage(const updater_settings::Settings& settings,
                             const words::Language& language = words::English());

// What the working/standby check shows: `msg_usb_port_3_Working_Mode` for kWorking,
// `msg_usb_port_3_Standby_Mode` for kStandby.
std::string ModeCheckMessage(usbport::WorkingState state,
                             const updater_settings::Settings& settings,
                             const words::Language& language = words::English());

}  // namespace updater_texts
