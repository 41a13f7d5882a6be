#pragma once

#include <cstdint>

#include "firmware/updater_context.h"

namespace firmware {

// Lighting mode bytes: the update starts, the update has ended.
constexpr uint8_t kLightingModeStart = 2;
constexpr uint8_t kLightingModeEnd = 1;

// Sets the device's status light through the MCU: waits 500 ms, then six IIC writes to the
// MCU, each followed by 10 ms, stopping at the first that fails. Nobody is told the result;
// it is returned for tests.
bool SendLightingCommand(UpdaterContext& ctx, const LightingColour& colour, uint8_t mode);

}  // namespace firmware
