#include "firmware/preserved_string.h"

#include <vector>

#include "bridge/flash_access.h"

namespace firmware {
namespace {

// A block that does not read back as written is written once more.
constexpr int kStringBlockWriteAttempts = 2;

// Reads the string block into `block`; true when every byte came in.
bool ReadStringBlock(UpdaterContext& ctx, std::vector<uint8_t>& block) {
  block.assign(kStringBlockLength, 0);
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowDataArea,
                          kStringBlockAddress, kStringBlockLength, {}) == 0) {
    return false;
  }
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  uint32_t done = 0;
  return bridge::BurstFlashTransfer(flash, bridge::kBurstReadToMemory, kStringBlockLength, block, 0,
                                    done) == 0;
}

// True when `block` holds a USB string descriptor of 26 bytes at the record's place. A block
// read through a window the bridge did not take (the previous window's address is then still in
// force) or with a report that never came does not, and its bytes are no string to keep.
bool HoldsStringRecord(const std::vector<uint8_t>& block) {
  return block[kStringRecordOffset] == 26 && block[kStringRecordOffset + 1] == 3;
}

// Writes `block` over the string block and reads it back into `read_back`; true when the
// flash holds `block`. A data report the bridge refused or lost still counts as sent, and the
// reports after it then land one report early, so only the read-back tells.
bool WriteStringBlock(UpdaterContext& ctx, std::vector<uint8_t>& block, std::vector<uint8_t>& read_back) {
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowDataArea,
                          kStringBlockAddress, kStringBlockLength, {}) == 0) {
    return false;
  }
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  uint32_t done = 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, kStringBlockLength, block, 0, done) != 0) {
    return false;
  }
  return ReadStringBlock(ctx, read_back) && read_back == block;
}

}  // namespace

void SavePreservedString(UpdaterContext& ctx) {
  ctx.preserved_string.fill(0);
  ctx.preserved_string_read = false;
  std::vector<uint8_t> block;
  if (!ReadStringBlock(ctx, block) || !HoldsStringRecord(block)) return;
  for (size_t i = 0; i < ctx.preserved_string.size(); ++i) {
    ctx.preserved_string[i] = block[kStringRecordOffset + 2 + 2 * i];
  }
  ctx.preserved_string_read = true;
}

bool RestorePreservedString(UpdaterContext& ctx) {
  if (!ctx.preserved_string_read) return false;
  std::vector<uint8_t> block;
  if (!ReadStringBlock(ctx, block)) return false;
  block[kStringRecordOffset] = 26;
  block[kStringRecordOffset + 1] = 3;
  for (size_t i = 0; i < ctx.preserved_string.size(); ++i) {
    block[kStringRecordOffset + 2 + 2 * i] = ctx.preserved_string[i];
    block[kStringRecordOffset + 3 + 2 * i] = 0;
  }
  std::vector<uint8_t> read_back;
  for (int attempt = 0; attempt < kStringBlockWriteAttempts; ++attempt) {
    if (WriteStringBlock(ctx, block, read_back)) return true;
  }
  return false;
}

}  // namespace firmware
