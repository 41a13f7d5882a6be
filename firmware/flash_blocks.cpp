/*
 * Reads and writes whole flash blocks through windows opened on the device. A block marked
 * single_report goes through one FlashAccess call, any other through a window and then a burst. A
 * checked write ends by reading the block back with the same read path and comparing. The two
 * bridge calls report in opposite ways: FlashAccess returns 0 on failure, BurstFlashTransfer
 * returns 0 on success.
 */
#include "firmware/flash_blocks.h"

#include "bridge/debug_format.h"
#include "bridge/flash_access.h"

namespace firmware {
namespace {

bool OpenBurstWindow(UpdaterContext& ctx, const FlashBlock& place) {
  return bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, place.mode, place.address,
                             place.length, {}) != 0;
}

}  // namespace

bool OpenWriteWindow(UpdaterContext& ctx, uint8_t mode, uint32_t address, uint32_t length) {
  for (int time = 0; time < 2; ++time) {
    if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, mode, address, length, {}) ==
        0) {
      bridge::DebugPrintf(&ctx.debug,
                          "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case %d\n", mode);
      return false;
    }
  }
  return true;
}

bool ReadFlashBlock(UpdaterContext& ctx, const FlashBlock& place, std::vector<uint8_t>& out) {
  // Sized first, because both transfers below fill a buffer of the block's length.
  out.assign(place.length, 0);
  if (place.single_report) {
    return bridge::FlashAccess(ctx.device, bridge::AP_FLASH_READ, place.mode, place.address,
                               place.length, out) != 0;
  }
  if (!OpenBurstWindow(ctx, place)) return false;
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  uint32_t done = 0;
  return bridge::BurstFlashTransfer(flash, bridge::kBurstReadToMemory, place.length, out, 0,
                                    done) == 0;
}

bool ReadFlashBlockSteadily(UpdaterContext& ctx, const FlashBlock& place, std::vector<uint8_t>& out,
                            int reads) {
  std::vector<uint8_t> previous;
  bool previous_whole = false;
  for (int read = 0; read < reads; ++read) {
    const bool whole = ReadFlashBlock(ctx, place, out);
    // With reads giving A, B, B the third call succeeds; a failed read in between breaks the pair.
    // With `reads` below 2 there is nothing to compare and the result is false.
    if (whole && previous_whole && out == previous) return true;
    // After a false result `out` holds an older read or nothing, so it must not be used.
    previous.swap(out);
    previous_whole = whole;
  }
  return false;
}

bool WriteFlashBlockChecked(UpdaterContext& ctx, const FlashBlock& place,
                            std::span<const uint8_t> block) {
  std::vector<uint8_t> bytes(block.begin(), block.end());
  // Both branches open the window twice before data is sent.
  if (place.single_report) {
    // AP_FLASH_WRITE opens the window once more itself.
    if (!OpenBurstWindow(ctx, place) ||
        bridge::FlashAccess(ctx.device, bridge::AP_FLASH_WRITE, place.mode, place.address,
                            place.length, bytes) == 0) {
      return false;
    }
  } else {
    if (!OpenWriteWindow(ctx, place.mode, place.address, place.length)) return false;
    bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
    uint32_t done = 0;
    if (bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, place.length, bytes, 0, done) != 0) {
      return false;
    }
  }
  std::vector<uint8_t> read_back;
  if (!ReadFlashBlock(ctx, place, read_back)) return false;
  if (read_back == bytes) return true;
  // The transfers themselves succeeded, so the mismatch has to be noted here for the device to
  // carry a cause.
  ctx.device.NoteFailure(platform::ErrorCause::kInvalidAnswer);
  return false;
}

}  // namespace firmware
