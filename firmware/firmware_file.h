#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/debug_sink.h"
#include "platform/linux/unique_fd.h"

namespace firmware {

// The program's single slot for a loaded firmware image or the open dump file. Owned by the
// program's context; one thread at a time.
struct FirmwareFile {
  std::string path;           // the file that is (or is to be) open
  platform::UniqueFd handle;  // invalid when no file is open
  bool for_writing = false;   // the open file is the dump file
  std::vector<uint8_t> data;  // whole content and one zero byte; empty when nothing is loaded
  uint32_t length = 0;        // bytes actually read into `data`
  int load_error = 0;         // why the last load failed (a system error number), 0 when it did not

  bool IsOpen() const { return handle.valid(); }
  // The loaded bytes, without the trailing zero byte.
  std::span<const uint8_t> Bytes() const { return {data.data(), data.empty() ? 0 : length}; }
  std::span<uint8_t> MutableBytes() { return {data.data(), data.empty() ? 0 : length}; }
};

// Opens `path` into `file` unless a file is already open (then does nothing and succeeds).
// For reading the file must exist and be a regular file (nothing is created); for writing it
// is created, or truncated when it exists. Writes "FileSize %s = [%d] [%d]\n" ("READ" or
// "WRITE", the high and low 32 bits of the size). Returns 0, or the system's error number
// (the handle then stays invalid).
int OpenFirmwareFile(FirmwareFile& file, const std::string& path, bool for_reading,
                     platform::DebugSink* debug);

// The largest image the updater loads: the largest flash the chip table knows (64 MiB).
inline constexpr uint64_t kMaxImageFileSize = uint64_t{64} << 20;

// Releases the slot, opens `path` for reading and reads it whole into `data` (followed by one
// zero byte). Returns the number of bytes read, also kept in `length`; 0 when the file cannot
// be opened or read whole, with the reason in `load_error` (EFBIG for a file larger than
// kMaxImageFileSize, whose size a 32-bit length could not even hold). The file stays open
// until the next release.
uint32_t LoadFirmwareFile(FirmwareFile& file, const std::string& path, platform::DebugSink* debug);

// Frees the loaded bytes and, when a file is open, flushes and closes it. `path` stays.
void ReleaseFirmwareFile(FirmwareFile& file);

}  // namespace firmware
