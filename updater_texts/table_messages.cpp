/*
 * Picks the text of a setting.cfg message. Each public function chooses one entry of the message
 * table and passes it to TableText, which prefers the file's text over the entry's translated
 * fallback.
 */
#include "updater_texts/table_messages.h"

#include "updater_settings/updater_messages.h"

namespace updater_texts {
namespace {

namespace messages = updater_settings::messages;

// The failure entry stands after the switch, so the function returns a valid reference on every
// path, even for a value outside the listed cases.
const updater_settings::MessageDef& TableEntry(firmware::UpdaterMessage message) {
  switch (message) {
    case firmware::UpdaterMessage::kUpToDate:
      return messages::msg_update_uptodate;
    case firmware::UpdaterMessage::kUpdatePassed:
      return messages::msg_update_pass;
    case firmware::UpdaterMessage::kUsbUpdateFailed:
      return messages::msg_usb_update_fail;
    case firmware::UpdaterMessage::kMcuUpdateFailed:
      break;
  }
  return messages::msg_mcu_update_fail;
}

// The file's text for the message's key, else the built-in text in `language`.
std::string TableText(const updater_settings::Settings& settings,
                      const updater_settings::MessageDef& message,
                      const words::Language& language) {
  // An empty text counts as none, so a message cannot be blanked through the table: the built-in
  // one appears instead.
  const std::string_view text = settings.table.Value(message.key);
  if (!text.empty()) return std::string(text);
  // The temporary string provides a terminated character array and lives until Translate has
  // returned.
  return language.Translate("UpdaterMessages", std::string(message.fallback).c_str());
}

}  // namespace

std::string UpdaterMessageText(firmware::UpdaterMessage message,
                               const updater_settings::Settings& settings,
                               const words::Language& language) {
  return TableText(settings, TableEntry(message), language);
}

std::string PortCheckMessage(const updater_settings::Settings& settings,
                             const words::Language& language) {
  return TableText(settings, messages::msg_usb_port_2, language);
}

std::string ModeCheckMessage(usbport::WorkingState state,
                             const updater_settings::Settings& settings,
                             const words::Language& language) {
  // Any state other than kWorking gets the standby text.
  return TableText(settings,
                   state == usbport::WorkingState::kWorking ? messages::msg_usb_port_3_Working_Mode
                                                            : messages::msg_usb_port_3_Standby_Mode,
                   language);
}

}  // namespace updater_texts
