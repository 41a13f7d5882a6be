#pragma once

#include "firmware/updater_context.h"

namespace firmware {

// The 64 KiB block of the customized-data area that holds the device's USB string descriptor
// at offset 384 (flash 0x520180): length 26, type 3, twelve UTF-16 characters.
constexpr uint32_t kStringBlockAddress = 0x520000;
constexpr uint32_t kStringBlockLength = 0x10000;
constexpr uint32_t kStringRecordOffset = 384;

// Reads the string block until two reads agree and keeps its record: ctx.string_state tells
// whether a record was there (kRead, with preserved_record and the low bytes of its characters
// in preserved_string), whether the place holds none (kAbsent), or whether the block could not
// be read reliably (kUnknown). Nothing will be written back unless the record was read.
void SavePreservedString(UpdaterContext& ctx);

// How RestorePreservedString ended.
enum class StringRestore {
  kNothingToRestore,  // no record was read before the update
  kKept,              // the block already held the record; nothing was written
  kRestored,          // the block was written with the record and reads back as written
  kFailed,            // the flash does not hold the record
};

// Puts the preserved record back into its block after an update: reads the block (two reads
// that agree, so that a read through a window the device did not take is never written back),
// and when the record is not already there, writes that block with the record at offset 384
// and reads it back, up to three times (each time the block as first read).
StringRestore RestorePreservedString(UpdaterContext& ctx);

// True when writing `length` bytes from flash address `start` reaches the string block (a
// window write erases whole sectors, so touching the block may erase the record).
bool TouchesStringBlock(uint64_t start, uint64_t length);

}  // namespace firmware
