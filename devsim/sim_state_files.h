#pragma once

// The rules for the files of a simulated device's state folder, shared by every file kept
// there (the flash, the MCU, the audio variants, the plug state):
//   - a state file is read only when it is a regular file: it is opened without blocking and
//     without following links, so a FIFO, a device node or a link planted in the folder gives
//     a clear error instead of a hang or a read somewhere else;
//   - a state file is written whole into a new, uniquely named temporary file beside it
//     (".NAME.XXXXXX"), which then replaces it by a rename, so a reader (or a program that is
//     killed) sees either the old file or the new one, never half of one;
//   - the folder is changed only while its DeviceLock (platform/device_lock.h) is held.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace devsim {

// Makes sure `folder` is a usable state folder: created (with its parents) when missing; an
// existing path must be a directory. False with `error` set otherwise.
bool PrepareStateFolder(const std::string& folder, std::string& error);

enum class StateFileStatus {
  kRead,     // `bytes` holds the whole file
  kMissing,  // there is no such file
  kBad,      // not a regular file, too large, or unreadable; `error` says which
};

// Reads the state file at `path` whole, refusing files larger than `max_bytes`.
StateFileStatus ReadStateFile(const std::string& path, size_t max_bytes,
                              std::vector<uint8_t>& bytes, std::string& error);

// Replaces the state file at `path` with `bytes` (temporary file and rename). False with `error`.
bool WriteStateFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// Removes the temporary files that a killed writer of one of `names` left in `folder`. Call it
// only while holding the folder's lock.
void RemoveLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& names);

}  // namespace devsim
