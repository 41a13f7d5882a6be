#include "usbport/mode_check.h"

#include "bridge/commands.h"

namespace usbport {
namespace {

// The register's value, or `on_failure` when the read was not carried out.
uint8_t ReadOr(bridge::BridgeDevice& device, uint8_t reg, uint8_t on_failure) {
  uint8_t value = 0;
  return bridge::ReadMcuRegister(device, reg, value) ? value : on_failure;
}

}  // namespace

ModeCheckOutcome RunModeCheck(bridge::BridgeDevice& device, const ShowWorkingState& show_state) {
  if (ReadOr(device, MCU_REG_MODE, 1) != 1) return ModeCheckOutcome::kGoOn;
  const bool working = ReadOr(device, MCU_REG_WORKING, 1) != 0;
  if (show_state) show_state(working ? WorkingState::kWorking : WorkingState::kStandby);
  return ReadOr(device, MCU_REG_WORKING, 1) != 0 ? ModeCheckOutcome::kCloseDialog
                                                 : ModeCheckOutcome::kGoOn;
}

}  // namespace usbport
