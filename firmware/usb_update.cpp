#include "firmware/usb_update.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bridge/debug_format.h"
#include "bridge/flash_access.h"
#include "bridge/flash_id.h"
#include "firmware/flash_area.h"
#include "firmware/flash_blocks.h"
#include "firmware/image_check.h"
#include "firmware/lighting.h"
#include "firmware/preserved_string.h"
#include "firmware/string_copy.h"
#include "firmware/versions.h"

namespace firmware {
namespace {

// The firmware flag block: its first byte says whether the firmware area is valid.
constexpr FlashBlock kFlagBlock{bridge::kWindowFlagBlock, 0x70000, 4096, true};
constexpr int kFlagWriteAttempts = 2;

// One burst pass: the window for the pass, then the transfer.
struct Pass {
  uint8_t mode;
  uint32_t address;
  uint32_t length;
  uint32_t offset;  // into the image
};

bridge::FlashContext FlashOf(UpdaterContext& ctx) {
  return {ctx.device, ctx.flash, ctx.view};
}

// Keeps the cause of the step that just failed, unless an earlier one is kept already. A step
// that failed without a failed exchange found the device's answer wrong (a compare that
// differs, a flag that does not read back).
void NoteStepFailure(UpdaterContext& ctx) {
  if (!ctx.failure.cause)
    ctx.failure.cause = ctx.device.last_failure.value_or(platform::ErrorCause::kInvalidAnswer);
}

bool OpenWindow(UpdaterContext& ctx, const Pass& pass) {
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, pass.mode, pass.address,
                          pass.length, {}) != 0) {
    return true;
  }
  bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case %d\n",
                      pass.mode);
  return false;
}

// Sets byte 0 of the firmware flag block to `flag` and checks that the flash holds it. The
// block is changed only from two reads that agree, so that a read through a window the bridge
// did not take is never written back over the block.
bool WriteFirmwareFlag(UpdaterContext& ctx, uint8_t flag) {
  std::vector<uint8_t> block;
  if (!ReadFlashBlockSteadily(ctx, kFlagBlock, block)) {
    bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_READ--case %d\n", 2);
    return false;
  }
  block[0] = flag;
  for (int attempt = 0; attempt < kFlagWriteAttempts; ++attempt) {
    if (WriteFlashBlockChecked(ctx, kFlagBlock, block)) return true;
  }
  bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_WRITE--case %d\n", 2);
  return false;
}

// The length the firmware-area update writes: Header_len + Boot_Size rounded up to whole
// sectors; 0 when the image has no header or the sum cannot be used.
uint64_t FirmwareAreaLength(UpdaterContext& ctx, const ImageHeader& header) {
  bridge::DebugPrintf(&ctx.debug, "FlashWrite -- Header_len - 0x%x\n", header.header_len);
  bridge::DebugPrintf(&ctx.debug, "FlashWrite -- Boot_Size - 0x%x\n", header.boot_size);
  const uint64_t sum = uint64_t{header.header_len} + header.boot_size;
  bridge::DebugPrintf(&ctx.debug, "FlashWrite -- compressed firmware length_0 - 0x%llx\n",
                      static_cast<unsigned long long>(sum));
  const uint64_t sector = ctx.flash.geometry.sector_size;
  const uint64_t rounded = sector == 0 ? sum : (sum + sector - 1) / sector * sector;
  bridge::DebugPrintf(&ctx.debug, "FlashWrite -- compressed firmware length_1 - 0x%llx\n",
                      static_cast<unsigned long long>(rounded));
  return rounded;
}

// Why the image cannot be written as chosen, or nothing when it can. "Entire Flash" writes the
// image for its own length, so an image shorter than the flash is written as far as it goes.
std::optional<Problem> PassProblem(UpdaterContext& ctx, Pass& firmware_pass) {
  const uint64_t image = ctx.file.length;
  if (image == 0) {
    return Problem{.kind = ProblemKind::kImageEmptyOrUnread, .name = ctx.search.usb_image_name};
  }
  if (ctx.flash.flash_size == 0) {
    return Problem{.kind = ProblemKind::kUnknownChipForWrite, .chip_id = ctx.flash.flash_id};
  }
  if (!ctx.areas.other_area) {
    if (image > ctx.flash.flash_size) {
      return Problem{
          .kind = ProblemKind::kImageLargerThanFlash, .size = image, .limit = ctx.flash.flash_size};
    }
    firmware_pass = {bridge::kWindowEntireFlash, 0, ctx.file.length, 0};
    return std::nullopt;
  }
  if (ctx.areas.firmware) {
    const auto header = ReadImageHeader(ctx.file.Bytes());
    const uint64_t length = header ? FirmwareAreaLength(ctx, *header) : 0;
    const FlashArea& area = kFlashAreas[kFirmwareArea];
    if (length == 0 || length > area.length || area.start + length > image) {
      return Problem{.kind = ProblemKind::kNoFittingFirmwareArea, .size = length};
    }
    firmware_pass = {bridge::kWindowFirmwareArea, area.start, static_cast<uint32_t>(length),
                     area.start};
  }
  const bool wanted[3] = {false, ctx.areas.private_data, ctx.areas.customized_data};
  for (size_t i = kPrivateArea; i <= kCustomizedArea; ++i) {
    if (wanted[i] && uint64_t{kFlashAreas[i].start} + kFlashAreas[i].length > image) {
      return Problem{.kind = ProblemKind::kImageEndsBeforeArea, .area = i};
    }
  }
  return std::nullopt;
}

// True when the chosen passes write over the block that holds the device's USB string.
bool WritesStringBlock(const UpdaterContext& ctx, const Pass& firmware_pass) {
  const FlashArea& customized = kFlashAreas[kCustomizedArea];
  return TouchesStringBlock(firmware_pass.address, firmware_pass.length) ||
         (ctx.areas.other_area && ctx.areas.customized_data &&
          TouchesStringBlock(customized.start, customized.length));
}

// An update that failed or was killed after it wrote over the string left the device without
// its own string: the block holds none, or the record of the image it was writing. The record
// that update marked before it wrote is then the device's, and this update puts it back. A
// device that holds another record keeps it.
void TakeMarkedString(UpdaterContext& ctx) {
  const std::optional<StringRecord> marked = StringToRestore(ctx.state_directory);
  if (!marked) return;
  const std::span<const uint8_t> image = ctx.file.Bytes();
  const size_t at = size_t{kStringBlockAddress} + kStringRecordOffset;
  const bool image_record =
      ctx.string_state == PreservedStringState::kRead && image.size() >= at + kStringRecordLength &&
      std::equal(ctx.preserved_record.begin(), ctx.preserved_record.end(), image.begin() + at);
  if (ctx.string_state != PreservedStringState::kAbsent && !image_record) return;
  bridge::DebugPrintf(&ctx.debug, "The device lost its USB string in an earlier update: %s\n",
                      StringRecordText(*marked).c_str());
  ctx.preserved_record = *marked;
  for (size_t i = 0; i < ctx.preserved_string.size(); ++i)
    ctx.preserved_string[i] = ctx.preserved_record[2 + 2 * i];
  ctx.preserved_string_read = true;
  ctx.string_state = PreservedStringState::kRead;
}

// Makes sure that the device's USB string outlives the update: reads it again when the refresh
// could not tell what the device holds, and keeps a copy in the user's state folder before
// anything is written. Returns why the update must not start (only when it writes over the
// string's block), else nothing; `copy_path` receives where the copy is.
std::optional<Problem> KeepDeviceString(UpdaterContext& ctx, bool writes_block,
                                        std::string& copy_path) {
  if (ctx.string_state == PreservedStringState::kUnknown) SavePreservedString(ctx);
  if (ctx.string_state == PreservedStringState::kUnknown) {
    if (!writes_block) return std::nullopt;
    return Problem{.kind = ProblemKind::kStringUnreadable};
  }
  if (writes_block) TakeMarkedString(ctx);
  if (ctx.string_state != PreservedStringState::kRead) return std::nullopt;
  const std::optional<StringCopyError> error =
      KeepStringCopy(ctx.state_directory, ctx.preserved_record);
  if (!error) {
    copy_path = StringCopyPath(ctx.state_directory);
    bridge::DebugPrintf(&ctx.debug, "Kept a copy of the USB string in %s\n", copy_path.c_str());
    // Only an update that may write over the string needs to find it again.
    if (!writes_block) return std::nullopt;
    if (const auto mark = MarkStringToRestore(ctx.state_directory, ctx.preserved_record)) {
      bridge::DebugPrintf(&ctx.debug, "Could not mark the USB string to restore: %s\n",
                          StringCopyErrorTrace(*mark).c_str());
    }
    return std::nullopt;
  }
  bridge::DebugPrintf(&ctx.debug, "Could not keep a copy of the USB string: %s\n",
                      StringCopyErrorTrace(*error).c_str());
  if (!writes_block) return std::nullopt;
  return Problem{.kind = ProblemKind::kStringCopyFailed,
                 .path = error->path,
                 .error_number = error->error_number};
}

// Writes and compares the whole flash or the firmware area. Returns the pass result (non-zero
// for success).
uint32_t FirmwarePass(UpdaterContext& ctx, const Pass& pass) {
  const bool firmware_area = pass.mode == bridge::kWindowFirmwareArea;
  if (firmware_area && !WriteFirmwareFlag(ctx, 0)) return 0;
  if (!OpenWriteWindow(ctx, pass.mode, pass.address, pass.length)) return 0;
  bridge::FlashContext flash = FlashOf(ctx);
  uint32_t done = 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, pass.length, ctx.file.MutableBytes(),
                                 pass.offset, done) != 0) {
    return 0;
  }
  bridge::DebugPrintf(&ctx.debug, "FlashWrite -- Transfer %d bytes to Firmware\n",
                      static_cast<int>(done));
  ctx.view.SetProgressPosition(done);
  if (!OpenWindow(ctx, pass)) return 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstCompare, pass.length, ctx.file.MutableBytes(),
                                 pass.offset, done) != 0) {
    return 0;
  }
  if (firmware_area && !WriteFirmwareFlag(ctx, 1)) return 0;
  ctx.Debug("FlashWrite -- Compare data OK.\n");
  return 1;
}

// Writes the checked data areas and reads each back; a report the device refused or lost, or
// an area that does not read back as the image, fails the update.
uint32_t AreaPass(UpdaterContext& ctx) {
  const bool wanted[3] = {false, ctx.areas.private_data, ctx.areas.customized_data};
  for (size_t i = kPrivateArea; i <= kCustomizedArea; ++i) {
    if (!wanted[i]) continue;
    const FlashArea& area = kFlashAreas[i];
    const Pass pass{bridge::kWindowDataArea, area.start, area.length, area.start};
    if (!OpenWriteWindow(ctx, pass.mode, pass.address, pass.length)) return 0;
    bridge::FlashContext flash = FlashOf(ctx);
    uint32_t done = 0;
    if (bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, area.length, ctx.file.MutableBytes(),
                                   area.start, done) != 0) {
      return 0;
    }
    bridge::DebugPrintf(&ctx.debug, "FlashWrite for Customized-- Transfer %d bytes to Firmware\n",
                        static_cast<int>(done));
    ctx.view.SetProgressPosition(done);
    if (!OpenWindow(ctx, pass)) return 0;
    if (bridge::BurstFlashTransfer(flash, bridge::kBurstCompare, area.length,
                                   ctx.file.MutableBytes(), area.start, done) != 0) {
      return 0;
    }
    ctx.Debug("FlashWrite for Customized-- Compare data OK.\n");
  }
  return 1;
}

void EndUsbUpdate(UpdaterContext& ctx, uint32_t result, bool written,
                  const std::string& copy_path) {
  if (result == 0 && written) NoteStepFailure(ctx);
  StringRestore restore = StringRestore::kNothingToRestore;
  if (written) {
    ctx.flash.progress_quiet = true;
    restore = RestorePreservedString(ctx);
    ctx.flash.progress_quiet = false;
  }
  if (result != 0 && restore == StringRestore::kFailed) {
    result = 0;
    NoteStepFailure(ctx);
  }
  if (restore == StringRestore::kKept || restore == StringRestore::kRestored)
    ClearStringToRestore(ctx.state_directory);
  ReleaseFirmwareFile(ctx.file);
  ctx.view.SetStatus(bridge::PassStatus::kWait);
  ctx.view.SetCommandEnabled(Command::kUsbBurn, false);
  ctx.view.SetPercentage(std::nullopt);
  ctx.view.SetActivity(bridge::Activity::kNone);
  LightingColour colour = kLightingBusyOrPassed;
  if (result != 0) {
    ctx.view.ShowMessage(UpdaterMessage::kUpdatePassed);
  } else if (written && restore == StringRestore::kFailed) {
    ctx.failure.details.push_back({.kind = ProblemKind::kStringNotRestored,
                                   .path = copy_path,
                                   .text = StringRecordText(ctx.preserved_record)});
  }
  if (result == 0) {
    ctx.view.ShowMessage(UpdaterMessage::kUsbUpdateFailed);
    colour = kLightingFailed;
    ctx.view.SetCommandEnabled(Command::kUpdate, true);
    // The cause, or why the update was refused, once the progress line no longer runs.
    if (ctx.failure.Known()) ctx.view.ReportFailure(ctx.failure);
  }
  ctx.view.SetCommandEnabled(Command::kExit, true);
  ctx.view.SetCommandEnabled(Command::kClose, true);
  ctx.clock.SleepMs(500);
  SendLightingCommand(ctx, colour, kLightingModeEnd);
  ctx.Debug("Call ExitThread_0.\n");
  ctx.Debug("Call ExitThread_1.\n");
  ctx.outcome = result != 0 ? UpdateOutcome::kPassed
                            : (written ? UpdateOutcome::kUsbFailed : UpdateOutcome::kNotStarted);
}

// Ends a USB update that was refused before anything was written; its end reports the reason.
void RefuseUsbUpdate(UpdaterContext& ctx, const Problem& reason) {
  ctx.failure.refusal = Notice{.id = NoticeId::kUnusable, .problems = {reason}};
  EndUsbUpdate(ctx, 0, false, {});
}

void EnableCommandsAfterRefusal(UpdaterContext& ctx, const Notice& refusal) {
  ctx.failure.refusal = refusal;
  ctx.view.Report(refusal);
  ctx.view.SetCommandEnabled(Command::kUpdate, true);
  ctx.view.SetCommandEnabled(Command::kExit, true);
  ctx.view.SetCommandEnabled(Command::kClose, true);
  ctx.outcome = UpdateOutcome::kNotStarted;
}

}  // namespace

void UsbUpdateWorker(UpdaterContext& ctx) {
  ctx.failure.Clear();
  Pass firmware_pass{0, 0, 0, 0};
  if (const auto problem = PassProblem(ctx, firmware_pass)) return RefuseUsbUpdate(ctx, *problem);
  std::string copy_path;
  if (const auto problem = KeepDeviceString(ctx, WritesStringBlock(ctx, firmware_pass), copy_path))
    return RefuseUsbUpdate(ctx, *problem);
  ctx.device.last_failure.reset();
  uint32_t result = 1;
  if (firmware_pass.length != 0) {
    ctx.area_mode = firmware_pass.mode;
    result = FirmwarePass(ctx, firmware_pass);
  }
  ctx.area_mode = bridge::kWindowDataArea;
  if (result != 0 && ctx.areas.other_area) result = AreaPass(ctx);
  EndUsbUpdate(ctx, result, true, copy_path);
}

bool UsbBurn(UpdaterContext& ctx) {
  if (!ctx.file.IsOpen()) {
    EnableCommandsAfterRefusal(ctx, {NoticeId::kSelectBurnFile});
    return false;
  }
  if (!ctx.flash.IdKnown()) {
    EnableCommandsAfterRefusal(ctx, {NoticeId::kRunGetIdFirst});
    return false;
  }
  if (ctx.areas.other_area &&
      !(ctx.areas.firmware || ctx.areas.private_data || ctx.areas.customized_data)) {
    EnableCommandsAfterRefusal(ctx, {NoticeId::kSelectArea});
    return false;
  }
  ctx.Debug("Start write data to flash.\n");
  ctx.outcome = UpdateOutcome::kRunning;
  return ctx.worker.Start([&ctx] { UsbUpdateWorker(ctx); });
}

bool StartUsbUpdate(UpdaterContext& ctx) {
  ctx.failure.Clear();
  ctx.search = FindFirmwareFiles(ctx.directory);
  if (!ctx.search.usb_image_found) {
    EnableCommandsAfterRefusal(ctx, {NoticeId::kNoUsbImage});
    return false;
  }
  ctx.view.SetBurnFileText(ctx.search.usb_image_name);
  ctx.file.path = ctx.search.usb_image_path;
  LoadFirmwareFile(ctx.file, ctx.search.usb_image_path, &ctx.debug);
  if (const auto problem = LoadProblem(ctx.file, ctx.search.usb_image_name)) {
    ReleaseFirmwareFile(ctx.file);
    EnableCommandsAfterRefusal(ctx, {.id = NoticeId::kUnusable, .problems = {*problem}});
    return false;
  }
  SendLightingCommand(ctx, kLightingBusyOrPassed, kLightingModeStart);
  ctx.clock.SleepMs(1000);
  if (!bridge::GetFlashId(ctx.device, ctx.flash, ctx.view)) {
    // The lighting has been told that an update runs (and the MCU may be written already): the
    // update ends as a failed one, with the lighting's end, which reports the reason.
    ctx.failure.refusal = Notice{NoticeId::kChipNotIdentified};
    EndUsbUpdate(ctx, 0, false, {});
    return false;
  }
  return UsbBurn(ctx);
}

}  // namespace firmware
