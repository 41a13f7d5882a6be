#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bridge/bridge_device.h"
#include "bridge/flash_chips.h"
#include "bridge/progress_view.h"

namespace bridge {

// Kinds of FlashAccess.
constexpr uint32_t AP_FLASH_WRITE = 16;        // open the window, send one data report
constexpr uint32_t AP_FLASH_READ = 17;         // open the window, read one data report
constexpr uint32_t AP_FLASH_BURST_LATER = 19;  // only open the window; a burst follows

// Kinds of BurstFlashTransfer.
constexpr uint32_t kBurstWrite = 16;         // BURST_FLASH_WRITE from memory
constexpr uint32_t kBurstCompare = 17;       // BURST_FLASH_READ, compared with memory
constexpr uint32_t kBurstReadToFile = 18;    // BURST_FLASH_READ, appended to the dump file
constexpr uint32_t kBurstReadToMemory = 32;  // BURST_FLASH_READ, copied to memory

// Window modes (the case byte) as the callers use them.
constexpr uint8_t kWindowFirmwareArea = 0;  // the firmware area
constexpr uint8_t kWindowEntireFlash = 1;   // the whole flash (update and dump)
constexpr uint8_t kWindowFlagBlock = 2;     // the firmware flag block at 0x70000
constexpr uint8_t kWindowDataArea = 3;      // private and customized data areas

// Where a read-to-file pass puts the flash bytes: the open dump file.
class DumpSink {
 public:
  virtual ~DumpSink() = default;
  // Appends `bytes` to the file; returns how many were written. Called once per chunk, so an
  // implementation should not allocate.
  virtual size_t Append(std::span<const uint8_t> bytes) = 0;
};

// What a burst works on: the open bridge, the program's flash state, the view that shows the
// progress, and for read-to-file passes the dump file. The referenced objects belong to the
// caller and outlive the call.
struct FlashContext {
  BridgeDevice& device;
  FlashState& state;
  UpdateView& view;
  DumpSink* dump_file = nullptr;
};

// Payload bytes of one flash data report: the flash_buffer size less the report ID and three
// zero bytes; 0 when the output report has no room for data.
size_t FlashChunkSize(const BridgeDevice& device);

// Opens a flash window (REPORT_FLASH_ACCESS_MODE with `mode` and `address`, then
// REPORT_FLASH_SET_LEN with `length`) and, by kind, moves one data report through it:
// AP_FLASH_WRITE sends the first `length` bytes of `buffer`, AP_FLASH_READ reads one report
// and puts its first `length` bytes into `buffer`, AP_FLASH_BURST_LATER only opens the window
// (`buffer` unused). Returns nonzero when every step was carried out and taken by the device;
// a failed step (also one the device refused) writes its debug line and returns 0. `length`
// must fit one report and `buffer`; otherwise nothing is sent and 0 is returned. A read the
// device refused returns 0 with `buffer` zeroed.
uint32_t FlashAccess(BridgeDevice& device, uint32_t kind, uint8_t mode, uint32_t address,
                     uint32_t length, std::span<uint8_t> buffer);

// Streams `total` bytes through the window that AP_FLASH_BURST_LATER has just opened, one
// report per chunk of FlashChunkSize bytes: kBurstWrite sends data[offset ..], kBurstCompare
// reads and compares with data[offset ..], kBurstReadToFile appends to ctx.dump_file,
// kBurstReadToMemory copies into data[offset ..]. Shows the counters, progress, status line
// and (write and compare) the percentage and activity texts after every chunk. Stops at the
// first failed step: a report the device refused, a compare mismatch (noted on the device as
// an invalid answer) or a short write of the dump file. Returns the bytes not transferred (0
// is success); `done_out` receives the bytes transferred either way. A transfer that cannot be
// carried out as asked (unknown kind, no room for data in a report, a chunk larger than the
// input report, `data` shorter than offset + total, no dump file) is refused before anything
// is sent or shown: it writes a debug line and returns `total`. Allocates nothing.
uint32_t BurstFlashTransfer(FlashContext& ctx, uint32_t kind, uint32_t total,
                            std::span<uint8_t> data, uint32_t offset, uint32_t& done_out);

}  // namespace bridge
