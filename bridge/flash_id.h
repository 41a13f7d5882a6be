#pragma once

#include <cstdint>

#include "bridge/bridge_device.h"
#include "bridge/flash_chips.h"
#include "bridge/progress_view.h"

namespace bridge {

// Takes `flash_id` as the chip the bridge reported: sets state.flash_id, applies the geometry
// type of the chip's row (a type that sets none keeps the previous geometry) and computes
// state.flash_size. An id past the table's 44 rows names no chip: the geometry is cleared, so
// that nothing of an earlier chip is used for this one. Returns the chip's name, or null.
const char* IdentifyFlashChip(FlashState& state, uint16_t flash_id);

// The Flash Information for `state` and the chip `name` (null: no name). Its pages per sector
// are the sector size divided by the page size; with no page size known yet they are the
// geometry's own pages-per-sector value.
FlashIdentity DescribeFlashChip(const FlashState& state, const char* name);

// "Get ID": asks the bridge for its flash chip (REPORT_FLASH_GET_ID), identifies it, writes
// "Device ID: %d\n" and shows the Flash Information on `view`. Without an open device reports
// on `view` that no HID device was found and returns false. A request that was not carried out or
// that the device refused writes its debug line, takes no chip (flash_id 0xFFFF, so that "Get
// ID" counts as not done) and returns false.
bool GetFlashId(BridgeDevice& device, FlashState& state, UpdateView& view);

}  // namespace bridge
