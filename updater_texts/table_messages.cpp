#include "updater_texts/table_messages.h"

#include "updater_settings/updater_messages.h"

namespace updater_texts {
namespace {

namespace messages = updater_settings::messages;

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

}  // namespace

std::string UpdaterMessageText(firmware::UpdaterMessage message,
                               const updater_settings::Settings& settings) {
  return updater_settings::MessageText(settings, TableEntry(message));
}

std::string PortCheckMessage(const updater_settings::Settings& settings) {
  return updater_settings::MessageText(settings, messages::msg_usb_port_2);
}

std::string ModeCheckMessage(usbport::WorkingState state,
                             const updater_settings::Settings& settings) {
  return updater_settings::MessageText(settings, state == usbport::WorkingState::kWorking
                                                     ? messages::msg_usb_port_3_Working_Mode
                                                     : messages::msg_usb_port_3_Standby_Mode);
}

}  // namespace updater_texts
