#pragma once

#include <cstdint>
#include <vector>

#include "bridge/bridge_device.h"
#include "bridge/command_templates.h"
#include "hid/hid_dispatcher.h"

namespace bridge {

// Prepares and runs one exchange like RunTemplate and also hands back the dispatcher's
// status, so that a caller can tell a report the device refused (status.failed = 1, with the
// reason in status.error, also noted on `device`) from one it took. Returns the RunHidCall
// result, or 0 (with status.failed = 1) when the exchange could not be prepared.
uint32_t RunTemplateWithStatus(BridgeDevice& device, const CommandTemplate& tmpl,
                               std::vector<uint8_t>& staging, hid::HidCallStatus& status);

}  // namespace bridge
