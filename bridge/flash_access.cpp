#include "bridge/flash_access.h"

#include <algorithm>
#include <cstring>

#include "bridge/debug_format.h"
#include "bridge/prepare_call.h"
#include "bridge/run_with_status.h"

namespace bridge {
namespace {

constexpr size_t kParamStart = 3;      // command reports: report ID, length byte, sub-command
constexpr size_t kFlashDataStart = 4;  // flash data reports: report ID and three zero bytes

constexpr const char* kAccessModeFailed =
    "Unknown error: Couldn't execute REPORT_FLASH_ACCESS_MODE function\n";
constexpr const char* kSetLenFailed =
    "Unknown error: Couldn't execute REPORT_FLASH_SET_LEN function\n";
constexpr const char* kFlashReadFailed =
    "Unknown error: Couldn't execute REPORT_FLASH_READ function\n";
constexpr const char* kFlashWriteFailed =
    "Unknown error: Couldn't execute REPORT_FLASH_WRITE function\n";
constexpr const char* kBurstWriteFailed =
    "Unknown error: Couldn't execute BURST_FLASH_WRITE function\n";
constexpr const char* kBurstReadFailed =
    "Unknown error: Couldn't execute BURST_FLASH_READ function\n";

void PutLe32(std::vector<uint8_t>& buffer, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) buffer[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t>& InputBuffer(BridgeDevice& device) {
  return device.record.Reports(hid::ReportKind::kInput).report_buffer;
}

// Bytes of flash data that one input report of control 0 can hand over from its byte 0.
size_t FlashReadCapacity(const BridgeDevice& device) {
  const hid::HidReportSet& input = device.record.Reports(hid::ReportKind::kInput);
  if (input.value_caps.size() <= kControlFlashData) return 0;
  return std::min(size_t{input.value_caps[kControlFlashData].report_count} + 1,
                  input.report_buffer.size());
}

// Zero-fills cmd_buffer for a new command; false when it cannot hold `needed` bytes.
bool StartCommand(std::vector<uint8_t>& cmd, size_t needed) {
  if (cmd.size() < needed) return false;
  std::fill(cmd.begin(), cmd.end(), uint8_t{0});
  return true;
}

// Sends the command built in cmd_buffer; writes `failure_line` and returns 0 when it was not
// carried out or the device refused it. A refused window command leaves the previous window
// in force, and the data that followed would go to the wrong place.
uint32_t SendCommand(BridgeDevice& device, size_t index, const char* failure_line) {
  hid::HidCallStatus status;
  const uint32_t result =
      RunTemplateWithStatus(device, kCommandTemplates[index], device.staging.cmd_buffer, status);
  if (result != 0 && status.failed == 0) return result;
  device.Debug(failure_line);
  return 0;
}

// REPORT_FLASH_ACCESS_MODE (mode byte, address LE32), then REPORT_FLASH_SET_LEN (length
// LE32); the result of the last step sent.
uint32_t OpenWindow(BridgeDevice& device, uint8_t mode, uint32_t address, uint32_t length) {
  auto& cmd = device.staging.cmd_buffer;
  if (!StartCommand(cmd, kParamStart + 5)) {
    device.Debug(kAccessModeFailed);
    return 0;
  }
  cmd[kParamStart] = mode;
  PutLe32(cmd, kParamStart + 1, address);
  if (SendCommand(device, kFlashAccessMode, kAccessModeFailed) == 0) return 0;
  StartCommand(cmd, kParamStart + 4);
  PutLe32(cmd, kParamStart, length);
  return SendCommand(device, kFlashSetLen, kSetLenFailed);
}

// Sends flash_buffer as one flash data report; 0 when it was not carried out or the device
// refused it (the flash does not hold those bytes then).
uint32_t SendFlashReport(BridgeDevice& device) {
  hid::HidCallStatus status;
  const uint32_t result = RunTemplateWithStatus(device, kCommandTemplates[kFlashWrite],
                                                device.staging.flash_buffer, status);
  return status.failed == 0 ? result : 0;
}

// Reads one flash data report into the record's input buffer, which is zeroed first so that
// no earlier reply can pass for this one. False when the exchange was not carried out or the
// device refused it.
bool ReceiveFlashReport(BridgeDevice& device) {
  auto& input = InputBuffer(device);
  std::fill(input.begin(), input.end(), uint8_t{0});
  hid::HidCallStatus status;
  const uint32_t result = RunTemplateWithStatus(device, kCommandTemplates[kFlashRead],
                                                device.staging.flash_buffer, status);
  return result != 0 && status.failed == 0;
}

uint32_t ReadOneReport(BridgeDevice& device, uint32_t length, std::span<uint8_t> buffer) {
  std::fill_n(buffer.begin(), length, uint8_t{0});
  if (!ReceiveFlashReport(device)) {
    device.Debug(kFlashReadFailed);
    return 0;
  }
  std::copy_n(InputBuffer(device).begin(), length, buffer.begin());
  return 1;
}

uint32_t WriteOneReport(BridgeDevice& device, uint32_t length, std::span<const uint8_t> buffer) {
  auto& flash = device.staging.flash_buffer;
  std::fill(flash.begin(), flash.end(), uint8_t{0});
  std::copy_n(buffer.begin(), length, flash.begin() + kFlashDataStart);
  const uint32_t result = SendFlashReport(device);
  if (result == 0) device.Debug(kFlashWriteFailed);
  return result;
}

bool IsBurstKind(uint32_t kind) {
  return kind == kBurstWrite || kind == kBurstCompare || kind == kBurstReadToFile ||
         kind == kBurstReadToMemory;
}

// Checks that the transfer can run as asked; writes the reason and returns false otherwise.
bool TransferCanStart(const FlashContext& ctx, uint32_t kind, uint32_t total,
                      std::span<uint8_t> data, uint32_t offset) {
  platform::DebugSink* debug = ctx.device.debug;
  const size_t chunk = FlashChunkSize(ctx.device);
  if (!IsBurstKind(kind)) {
    DebugPrintf(debug, "FlashTransfer -- unknown transfer kind %u, nothing transferred\n", kind);
    return false;
  }
  if (chunk == 0) {
    DebugPrintf(debug,
                "FlashTransfer -- flash data report has no room for data, nothing transferred\n");
    return false;
  }
  if (kind != kBurstWrite && chunk > FlashReadCapacity(ctx.device)) {
    DebugPrintf(debug,
                "FlashTransfer -- flash input report shorter than a chunk, nothing transferred\n");
    return false;
  }
  if (kind == kBurstReadToFile ? ctx.dump_file == nullptr
                               : uint64_t{offset} + total > data.size()) {
    DebugPrintf(debug, "FlashTransfer -- no room for 0x%08x bytes at 0x%08x, nothing transferred\n",
                total, offset);
    return false;
  }
  return true;
}

void ShowStartOfPass(UpdateView& view, uint32_t kind, uint32_t total) {
  view.SetTotal(total);
  view.SetDone(0);
  view.SetProgressRange(total);
  view.SetProgressPosition(0);
  if (kind == kBurstWrite) view.SetStatus(PassStatus::kWrite);
  if (kind == kBurstCompare) view.SetStatus(PassStatus::kCompare);
  if (kind == kBurstReadToFile) view.SetStatus(PassStatus::kRead);
}

// Percentage and activity after a chunk: the write pass unless progress_quiet is set,
// the compare pass always.
void ShowPercentage(FlashContext& ctx, uint32_t kind, uint32_t done, uint32_t total) {
  const bool write = kind == kBurstWrite && !ctx.state.progress_quiet;
  if (!write && kind != kBurstCompare) return;
  ctx.view.SetPercentage(PercentageOf(done, total, !write));
  ctx.view.SetActivity(write ? Activity::kUsbDownloading : Activity::kUsbVerifying);
}

// Moves one chunk of `n` bytes; false when the transfer must stop here.
bool TransferChunk(FlashContext& ctx, uint32_t kind, std::span<uint8_t> data, uint32_t offset,
                   uint32_t done, uint32_t n) {
  BridgeDevice& device = ctx.device;
  auto& flash = device.staging.flash_buffer;
  const size_t at = size_t{offset} + done;
  if (kind == kBurstWrite) {
    std::fill_n(flash.begin(), kFlashDataStart, uint8_t{0});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, flash.begin() + kFlashDataStart);
    std::fill(flash.begin() + kFlashDataStart + n, flash.end(), uint8_t{0});
    if (SendFlashReport(device) != 0) return true;
    device.Debug(kBurstWriteFailed);
    return false;
  }
  if (!ReceiveFlashReport(device)) {
    device.Debug(kBurstReadFailed);
    return false;
  }
  std::copy_n(InputBuffer(device).begin(), n, flash.begin());
  std::fill(flash.begin() + n, flash.end(), uint8_t{0});
  if (kind == kBurstCompare) {
    if (std::memcmp(flash.data(), data.data() + at, n) == 0) return true;
    device.NoteFailure(platform::ErrorCause::kInvalidAnswer);
    DebugPrintf(device.debug, "FlashWrite -- Compare data fail, data(0x%08x~0x%08x) \n",
                offset + done, offset + done + n);
    return false;
  }
  if (kind == kBurstReadToMemory) {
    std::copy_n(flash.begin(), n, data.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
  }
  if (ctx.dump_file->Append(std::span<const uint8_t>(flash.data(), n)) >= n) return true;
  DebugPrintf(device.debug, "FlashRead -- Read data fail, data(0x%08x~0x%08x) \n", done, done + n);
  return false;
}

}  // namespace

size_t FlashChunkSize(const BridgeDevice& device) {
  const size_t size = device.staging.flash_buffer.size();
  return size > kFlashDataStart ? size - kFlashDataStart : 0;
}

uint32_t FlashAccess(BridgeDevice& device, uint32_t kind, uint8_t mode, uint32_t address,
                     uint32_t length, std::span<uint8_t> buffer) {
  if (kind == AP_FLASH_WRITE && (length > FlashChunkSize(device) || length > buffer.size())) {
    device.Debug(kFlashWriteFailed);
    return 0;
  }
  if (kind == AP_FLASH_READ && (length > FlashReadCapacity(device) || length > buffer.size())) {
    device.Debug(kFlashReadFailed);
    return 0;
  }
  const uint32_t result = OpenWindow(device, mode, address, length);
  if (result == 0) return 0;
  if (kind == AP_FLASH_READ) return ReadOneReport(device, length, buffer);
  if (kind == AP_FLASH_WRITE) return WriteOneReport(device, length, buffer);
  return result;
}

uint32_t BurstFlashTransfer(FlashContext& ctx, uint32_t kind, uint32_t total,
                            std::span<uint8_t> data, uint32_t offset, uint32_t& done_out) {
  done_out = 0;
  if (!TransferCanStart(ctx, kind, total, data, offset)) return total;
  ShowStartOfPass(ctx.view, kind, total);
  const auto chunk =
      static_cast<uint32_t>(std::min<size_t>(FlashChunkSize(ctx.device), UINT32_MAX));
  uint32_t remaining = total;
  uint32_t done = 0;
  while (remaining > 0) {
    const uint32_t n = std::min(remaining, chunk);
    if (!TransferChunk(ctx, kind, data, offset, done, n)) break;
    remaining -= n;
    done += n;
    ctx.view.SetDone(done);
    ShowPercentage(ctx, kind, done, total);
    ctx.view.SetProgressPosition(done);
  }
  if (remaining == 0) ctx.view.SetStatus(PassStatus::kWait);
  done_out = done;
  return remaining;
}

}  // namespace bridge
