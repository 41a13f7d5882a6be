/*
 * Runs one command exchange and keeps its two outcomes apart: the return value tells whether it
 * was carried out, the status whether it failed.
 */
#include "bridge/run_with_status.h"

#include "bridge/prepare_call.h"

namespace bridge {

uint32_t RunTemplateWithStatus(BridgeDevice& device, const CommandTemplate& tmpl,
                               std::vector<uint8_t>& staging, hid::HidCallStatus& status) {
  // Clears what an earlier call left, so a reused status cannot show an old failure.
  status = hid::HidCallStatus{};
  hid::HidCallBlock block;
  if (!PrepareHidCall(block, tmpl, staging, device.record)) {
    status.failed = 1;
    if (!device.record.IsOpen()) {
      status.error = platform::ErrorCause::kGone;
      device.NoteFailure(platform::ErrorCause::kGone);
    }
    return 0;
  }
  const uint32_t code =
      tmpl.direction == kDirectionOutput ? hid::kCodeSetOutputReport : hid::kCodeGetInputReport;
  const uint32_t result = hid::RunHidCall(code, block, status);
  if (status.failed != 0) device.NoteFailure(status.error);
  return result;
}

}  // namespace bridge
