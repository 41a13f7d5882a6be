#pragma once

#include "firmware/updater_context.h"

namespace firmware {

// The 64 KiB block of the customized-data area that holds the device's USB string descriptor
// at offset 384 (flash 0x520180): length 26, type 3, twelve UTF-16 characters.
constexpr uint32_t kStringBlockAddress = 0x520000;
constexpr uint32_t kStringBlockLength = 0x10000;
constexpr uint32_t kStringRecordOffset = 384;

// Reads the block and keeps the low bytes of the twelve characters in ctx.preserved_string
// (zeroed first). A string counts as read only when the whole block came in and holds a string
// descriptor (length 26, type 3) at offset 384; otherwise preserved_string stays zero and
// nothing will be written back.
void SavePreservedString(UpdaterContext& ctx);

// Writes the preserved string back into its block: reads the block, puts the 26-byte record at
// offset 384, writes the whole block and reads it back; a block that does not read back as
// written is written once more. Skipped when no string was read before, or when this read of the
// block did not come in whole, since writing a partly read block would erase the rest of it.
// True when the flash holds the block as written.
bool RestorePreservedString(UpdaterContext& ctx);

}  // namespace firmware
