#pragma once

#include <vector>

#include "bridge/bridge_device.h"
#include "bridge/command_templates.h"
#include "hid/hid_dispatcher.h"

namespace bridge {

// Fills `block` for one exchange of `tmpl`. An output template stamps the control's report ID,
// the length byte and the sub-command into `staging` and copies the report into the record's
// output buffer; an input template points the block at the record's input buffer with the
// requested length (ReportCount + 1) OR (sub-command x 256). Returns false, with nothing sent,
// when the device has no such control or the report would not fit the buffers.
bool PrepareHidCall(hid::HidCallBlock& block, const CommandTemplate& tmpl,
                    std::vector<uint8_t>& staging, hid::HidDeviceRecord& record);

// Prepares and runs one exchange (code 10 for output, 9 for input); the RunHidCall result, or
// 0 when the exchange could not be prepared. A report the device refused still counts as
// carried out here; its cause is noted on `device` (last_failure).
uint32_t RunTemplate(BridgeDevice& device, const CommandTemplate& tmpl,
                     std::vector<uint8_t>& staging);

}  // namespace bridge
