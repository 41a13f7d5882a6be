/*
 * Carries the device's string record across a flash update, with the shared context holding it in
 * between. The save step fills in the record and its state, and the restore step acts only when
 * that state is kRead. Restoring patches 26 bytes into the block as it now stands, so the block's
 * other bytes keep what the update left there.
 */
#include "firmware/preserved_string.h"

#include <algorithm>
#include <vector>

#include "bridge/flash_access.h"
#include "firmware/flash_blocks.h"

namespace firmware {
namespace {

constexpr int kRestoreAttempts = 3;

constexpr FlashBlock kStringBlock{bridge::kWindowDataArea, kStringBlockAddress, kStringBlockLength,
                                  false};

bool HoldsStringRecord(const std::vector<uint8_t>& block) {
  return block[kStringRecordOffset] == kStringRecordLength && block[kStringRecordOffset + 1] == 3;
}

// The block must hold at least 410 bytes (384 + 26), as nothing here checks its size.
bool HoldsRecord(const std::vector<uint8_t>& block, const StringRecord& record) {
  return std::equal(record.begin(), record.end(), block.begin() + kStringRecordOffset);
}

}  // namespace

void SavePreservedString(UpdaterContext& ctx) {
  // Cleared before the read, so that a failed read leaves kUnknown and no record from an earlier
  // call.
  ctx.preserved_string.fill(0);
  ctx.preserved_record.fill(0);
  ctx.preserved_string_read = false;
  ctx.string_state = PreservedStringState::kUnknown;
  std::vector<uint8_t> block;
  if (!ReadFlashBlockSteadily(ctx, kStringBlock, block)) return;
  if (!HoldsStringRecord(block)) {
    ctx.string_state = PreservedStringState::kAbsent;
    return;
  }
  std::copy_n(block.begin() + kStringRecordOffset, kStringRecordLength,
              ctx.preserved_record.begin());
  // Characters start after the length and type bytes: character 3 has its low byte at 2 + 2 * 3 =
  // 8.
  for (size_t i = 0; i < ctx.preserved_string.size(); ++i) {
    ctx.preserved_string[i] = ctx.preserved_record[2 + 2 * i];
  }
  ctx.preserved_string_read = true;
  ctx.string_state = PreservedStringState::kRead;
}

StringRestore RestorePreservedString(UpdaterContext& ctx) {
  if (ctx.string_state != PreservedStringState::kRead) return StringRestore::kNothingToRestore;
  // The block as the update left it is read once, steadily, before anything is written: a
  // write that fails part way leaves the block erased behind it, and that must not be read
  // back as what the block should hold.
  std::vector<uint8_t> block;
  bool read = false;
  for (int attempt = 0; attempt < kRestoreAttempts && !read; ++attempt) {
    read = ReadFlashBlockSteadily(ctx, kStringBlock, block);
  }
  if (!read) return StringRestore::kFailed;
  if (HoldsRecord(block, ctx.preserved_record)) return StringRestore::kKept;
  std::copy(ctx.preserved_record.begin(), ctx.preserved_record.end(),
            block.begin() + kStringRecordOffset);
  for (int attempt = 0; attempt < kRestoreAttempts; ++attempt) {
    if (WriteFlashBlockChecked(ctx, kStringBlock, block)) return StringRestore::kRestored;
  }
  return StringRestore::kFailed;
}

// Half-open ranges: one byte from 0x51FFFF ends at 0x520000 and misses the block, two bytes reach
// it. The 64-bit sums keep an end past 32 bits from wrapping.
bool TouchesStringBlock(uint64_t start, uint64_t length) {
  return length != 0 && start < uint64_t{kStringBlockAddress} + kStringBlockLength &&
         start + length > kStringBlockAddress;
}

}  // namespace firmware
