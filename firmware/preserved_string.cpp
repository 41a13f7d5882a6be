#include "firmware/preserved_string.h"

#include <vector>

#include "bridge/flash_access.h"

namespace firmware {
namespace {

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

}  // namespace

void SavePreservedString(UpdaterContext& ctx) {
  ctx.preserved_string.fill(0);
  ctx.preserved_string_read = false;
  std::vector<uint8_t> block;
  if (!ReadStringBlock(ctx, block)) return;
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
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowDataArea,
                          kStringBlockAddress, kStringBlockLength, {}) == 0) {
    return false;
  }
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  uint32_t done = 0;
  return bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, kStringBlockLength, block, 0, done) == 0;
}

}  // namespace firmware
