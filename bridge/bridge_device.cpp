/*
 * Sizes the staging buffers from the record's output value controls. A true result only means that
 * enough controls exist; StagingBuffers::Ready() tells whether the allocations succeeded too.
 */
#include "bridge/bridge_device.h"

#include <new>

#include "bridge/command_templates.h"

namespace bridge {

bool SetUpStagingBuffers(BridgeDevice& device) {
  const auto& outputs = device.record.Reports(hid::ReportKind::kOutput).value_caps;
  if (outputs.size() < 3) {
    device.Debug("Error initializing flash and RW buffer\n");
    return false;
  }
  std::vector<uint8_t>* buffers[3] = {&device.staging.flash_buffer, &device.staging.cmd_buffer,
                                      &device.staging.iic_buffer};
  for (uint32_t control = kControlFlashData; control <= kControlIic; ++control) {
    try {
      buffers[control]->assign(size_t{outputs[control].report_count} + 1, 0);
    } catch (const std::bad_alloc&) {
      // Left empty, this buffer keeps Ready() false while the loop tries the rest.
      buffers[control]->clear();
      device.Debug("Error allocating memory\n");
    }
  }
  return true;
}

}  // namespace bridge
