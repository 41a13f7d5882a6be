#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "firmware/updater_context.h"

namespace firmware {

// A block of the flash that the updater reads, changes and writes back whole: the window mode
// that reaches it and its place. A block of one report moves with AP_FLASH_READ and
// AP_FLASH_WRITE; a larger one in a burst through an AP_FLASH_BURST_LATER window.
struct FlashBlock {
  uint8_t mode;
  uint32_t address;
  uint32_t length;
  bool single_report;
};

// Opens the window for a write: the two window commands are sent twice. A window command the
// device lost leaves the previous window in force, and the data that follows would be written
// there, over what the update did not mean to touch; opened twice, a single lost command
// leaves the window at the right place (or closed, so that the data is refused). False, after
// the AP_FLASH_BURST_LATER debug line, when a command was not taken.
bool OpenWriteWindow(UpdaterContext& ctx, uint8_t mode, uint32_t address, uint32_t length);

// Reads the block through a window of its own into `out` (resized to the block); true when
// every byte came in.
bool ReadFlashBlock(UpdaterContext& ctx, const FlashBlock& place, std::vector<uint8_t>& out);

// Reads the block until two reads in a row come in whole and agree, at most `reads` times;
// true with those bytes in `out`. One read is not enough to write back: a window command the
// device lost leaves the previous window in force, and a read through it brings other bytes,
// as does an answer that came back corrupted.
bool ReadFlashBlockSteadily(UpdaterContext& ctx, const FlashBlock& place, std::vector<uint8_t>& out,
                            int reads = 4);

// Writes `block` through a window of its own and reads it back; true when the flash holds it.
// A report the device lost counts as sent, so only the read-back tells.
bool WriteFlashBlockChecked(UpdaterContext& ctx, const FlashBlock& place,
                            std::span<const uint8_t> block);

}  // namespace firmware
