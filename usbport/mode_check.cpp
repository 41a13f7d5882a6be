#include "usbport/mode_check.h"

#include <optional>

#include "bridge/commands.h"

namespace usbport {
namespace {

// The register's value, or `on_failure` when the read was not carried out; nullopt when it
// failed because the device is gone.
std::optional<uint8_t> ReadOr(bridge::BridgeDevice& device, uint8_t reg, uint8_t on_failure) {
  uint8_t value = 0;
  device.last_failure.reset();
  if (bridge::ReadMcuRegister(device, reg, value)) return value;
  if (device.last_failure == platform::ErrorCause::kGone) return std::nullopt;
  return on_failure;
}

}  // namespace

ModeCheckOutcome RunModeCheck(bridge::BridgeDevice& device, const ShowWorkingState& show_state) {
  const std::optional<uint8_t> mode = ReadOr(device, MCU_REG_MODE, 1);
  if (!mode) return ModeCheckOutcome::kDeviceGone;
  if (*mode != 1) return ModeCheckOutcome::kGoOn;
  const std::optional<uint8_t> working = ReadOr(device, MCU_REG_WORKING, 1);
  if (!working) return ModeCheckOutcome::kDeviceGone;
  if (show_state) show_state(*working != 0 ? WorkingState::kWorking : WorkingState::kStandby);
  const std::optional<uint8_t> still = ReadOr(device, MCU_REG_WORKING, 1);
  if (!still) return ModeCheckOutcome::kDeviceGone;
  return *still != 0 ? ModeCheckOutcome::kCloseDialog : ModeCheckOutcome::kGoOn;
}

}  // namespace usbport
