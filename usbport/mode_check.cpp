#include "usbport/mode_check.h"

#include "bridge/commands.h"
#include "updater_settings/updater_messages.h"

namespace usbport {
namespace {

// The register's value, or `on_failure` when the read was not carried out.
uint8_t ReadOr(bridge::BridgeDevice& device, uint8_t reg, uint8_t on_failure) {
  uint8_t value = 0;
  return bridge::ReadMcuRegister(device, reg, value) ? value : on_failure;
}

}  // namespace

ModeCheckOutcome RunModeCheck(bridge::BridgeDevice& device,
                              const updater_settings::Settings& settings,
                              const ShowMessage& show_message) {
  if (ReadOr(device, MCU_REG_MODE, 1) != 1) return ModeCheckOutcome::kGoOn;
  namespace messages = updater_settings::messages;
  const bool working = ReadOr(device, MCU_REG_WORKING, 1) != 0;
  const auto& message =
      working ? messages::msg_usb_port_3_Working_Mode : messages::msg_usb_port_3_Standby_Mode;
  if (show_message) show_message(updater_settings::MessageText(settings, message));
  return ReadOr(device, MCU_REG_WORKING, 1) != 0 ? ModeCheckOutcome::kCloseDialog
                                                 : ModeCheckOutcome::kGoOn;
}

}  // namespace usbport
