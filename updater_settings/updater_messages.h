#pragma once

#include <array>
#include <string>
#include <string_view>

#include "updater_settings/settings.h"
#include "words/language.h"

namespace updater_settings {

// One user-visible message of the updater: the setting.cfg key that may replace its text, and
// the built-in text shown when the file does not set the key.
struct MessageDef {
  std::string_view key;
  std::string_view fallback;
};

// The message table. The constants carry the names of their keys.
namespace messages {
inline constexpr MessageDef msg_usb_port_2{
    "msg_usb_port_2",
    CAPTOOLS_WORDS("UpdaterMessages", "Please run FW update tool on USB 3.0 port.")};
inline constexpr MessageDef msg_usb_port_3_Standby_Mode{
    "msg_usb_port_3_Standby_Mode",
    CAPTOOLS_WORDS("UpdaterMessages", "Don't run any preview software during updating firmware.")};
inline constexpr MessageDef msg_usb_port_3_Working_Mode{
    "msg_usb_port_3_Working_Mode",
    CAPTOOLS_WORDS("UpdaterMessages", "Please close your preview software, such as OBS.")};
inline constexpr MessageDef msg_update_uptodate{
    "msg_update_uptodate",
    CAPTOOLS_WORDS("UpdaterMessages", "The firmware are up-to-date already.")};
inline constexpr MessageDef msg_update_pass{
    "msg_update_pass",
    CAPTOOLS_WORDS("UpdaterMessages",
                   "The entire flash has been updated, please re-plug the device.")};
inline constexpr MessageDef msg_usb_update_fail{
    "msg_usb_update_fail",
    CAPTOOLS_WORDS("UpdaterMessages", "The firmware update of USB is failed.")};
inline constexpr MessageDef msg_mcu_update_fail{
    "msg_mcu_update_fail",
    CAPTOOLS_WORDS("UpdaterMessages", "The firmware update of MCU is failed.")};
}  // namespace messages

inline constexpr std::array<MessageDef, 7> kMessageTable = {
    messages::msg_usb_port_2,
    messages::msg_usb_port_3_Standby_Mode,
    messages::msg_usb_port_3_Working_Mode,
    messages::msg_update_uptodate,
    messages::msg_update_pass,
    messages::msg_usb_update_fail,
    messages::msg_mcu_update_fail,
};

// The text of `message`: the file's text for its key when set, else the built-in text. Fetch
// it when the message is shown; nothing is cached.
inline std::string MessageText(const Settings& settings, const MessageDef& message) {
  return MessageText(settings, message.key, message.fallback);
}

}  // namespace updater_settings
