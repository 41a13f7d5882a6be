/*
 * Asks the bridge which flash chip it has, records the answer in FlashState and shows it.
 * GetFlashId runs the request and decodes the number, IdentifyFlashChip turns that into geometry
 * and size, and DescribeFlashChip copies the state into the form the view displays. A request that
 * fails takes the same path with kNoFlashId, so state and view are reset then too.
 */
#include "bridge/flash_id.h"

#include <algorithm>

#include "bridge/command_templates.h"
#include "bridge/debug_format.h"
#include "bridge/prepare_call.h"
#include "bridge/run_with_status.h"

namespace bridge {

const char* IdentifyFlashChip(FlashState& state, uint16_t flash_id) {
  state.flash_id = flash_id;
  const FlashChipEntry* row = FlashChipRow(flash_id);
  if (row == nullptr) {
    state.geometry = FlashGeometry{};
  } else if (auto geometry = GeometryOfType(row->geometry_type)) {
    state.geometry = *geometry;
  }
  // Computed after the geometry is settled: a cleared one gives 0, a kept one the earlier size.
  state.flash_size = state.geometry.TotalSize();
  return row != nullptr ? row->name : nullptr;
}

FlashIdentity DescribeFlashChip(const FlashState& state, const char* name) {
  const FlashGeometry& g = state.geometry;
  FlashIdentity identity;
  identity.chip_name = name != nullptr ? name : "";
  identity.flash_id = state.flash_id;
  identity.page_size = g.page_size;
  identity.sector_size = g.sector_size;
  // The test avoids a division by zero; for SST_25VF016B 65536 / 512 gives 128.
  identity.pages_per_sector = g.page_size != 0 ? g.sector_size / g.page_size : g.pages_per_sector;
  identity.sectors_per_block = g.sectors_per_block;
  identity.total_blocks = g.total_blocks;
  identity.total_size = state.flash_size;
  return identity;
}

bool GetFlashId(BridgeDevice& device, FlashState& state, UpdateView& view) {
  if (!device.record.IsOpen() || !device.staging.Ready()) {
    view.ReportNoDevice();
    return false;
  }
  // The reply buffer is filled with 0xFF first, so that an answer that never came reads as no
  // chip rather than as the chip of row 0 or of an earlier reply.
  auto& reply = device.record.Reports(hid::ReportKind::kInput).report_buffer;
  std::fill(reply.begin(), reply.end(), uint8_t{0xFF});
  hid::HidCallStatus status;
  // Both tests are needed, since a refused report still counts as carried out.
  const bool answered = RunTemplateWithStatus(device, kCommandTemplates[kFlashGetId],
                                              device.staging.cmd_buffer, status) != 0 &&
                        status.failed == 0;
  if (!answered) device.Debug("Unknown error: Couldn't execute REPORT_FLASH_GET_ID function\n");
  // Low byte first: 0x1D, 0x00 is 29, GD_GD25Q64B.
  const auto flash_id = answered && reply.size() >= 2
                            ? static_cast<uint16_t>(reply[0] | reply[1] << 8)
                            : FlashState::kNoFlashId;
  DebugPrintf(device.debug, "Device ID: %u\n", flash_id);
  const char* name = IdentifyFlashChip(state, flash_id);
  view.ShowFlashIdentity(DescribeFlashChip(state, name));
  return answered;
}

}  // namespace bridge
