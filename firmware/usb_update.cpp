#include "firmware/usb_update.h"

#include <string>
#include <vector>

#include "bridge/debug_format.h"
#include "bridge/flash_access.h"
#include "bridge/flash_id.h"
#include "firmware/flash_area.h"
#include "firmware/lighting.h"
#include "firmware/preserved_string.h"
#include "firmware/versions.h"
#include "updater_settings/updater_messages.h"

namespace firmware {
namespace {

constexpr uint32_t kFlagBlockAddress = 0x70000;
constexpr uint32_t kFlagBlockLength = 4096;

// One burst pass: the window for the pass, then the transfer.
struct Pass {
  uint8_t mode;
  uint32_t address;
  uint32_t length;
  uint32_t offset;  // into the image
};

bridge::FlashContext FlashOf(UpdaterContext& ctx) { return {ctx.device, ctx.flash, ctx.view}; }

bool OpenWindow(UpdaterContext& ctx, const Pass& pass) {
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, pass.mode, pass.address, pass.length, {}) != 0) {
    return true;
  }
  bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case %d\n", pass.mode);
  return false;
}

// Sets byte 0 of the firmware flag block to `flag` and checks that the flash holds it.
bool WriteFirmwareFlag(UpdaterContext& ctx, uint8_t flag) {
  std::vector<uint8_t> block(kFlagBlockLength, 0);
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_READ, bridge::kWindowFlagBlock, kFlagBlockAddress,
                          kFlagBlockLength, block) == 0) {
    bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_READ--case %d\n", 2);
    return false;
  }
  block[0] = flag;
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_WRITE, bridge::kWindowFlagBlock, kFlagBlockAddress,
                          kFlagBlockLength, block) == 0) {
    bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_WRITE--case %d\n", 2);
    return false;
  }
  // A report the bridge refused or lost still counts as sent, so the block is read back: the
  // firmware area must not be rewritten while the flag still says it is valid, and the update
  // must not pass with the flag left cleared.
  std::vector<uint8_t> written(kFlagBlockLength, 0);
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_READ, bridge::kWindowFlagBlock, kFlagBlockAddress,
                          kFlagBlockLength, written) == 0 ||
      written != block) {
    bridge::DebugPrintf(&ctx.debug, "FlashWrite -- Firmware flag block does not read back as written--case %d\n", 2);
    return false;
  }
  return true;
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

// Why the image cannot be written as chosen, or empty when it can.
std::string ImageProblem(UpdaterContext& ctx, Pass& firmware_pass) {
  const uint64_t image = ctx.file.length;
  char text[200];
  if (!ctx.areas.other_area) {
    if (image != ctx.flash.flash_size) {
      std::snprintf(text, sizeof text, "The firmware image is %llu bytes, but the flash holds %u bytes.",
                    static_cast<unsigned long long>(image), ctx.flash.flash_size);
      return text;
    }
    firmware_pass = {bridge::kWindowEntireFlash, 0, ctx.file.length, 0};
    return {};
  }
  if (ctx.areas.firmware) {
    const auto header = ReadImageHeader(ctx.file.Bytes());
    const uint64_t length = header ? FirmwareAreaLength(ctx, *header) : 0;
    const FlashArea& area = kFlashAreas[kFirmwareArea];
    if (length == 0 || length > area.length || area.start + length > image) {
      std::snprintf(text, sizeof text,
                    "The firmware image does not hold a firmware area that fits the flash (length 0x%llx).",
                    static_cast<unsigned long long>(length));
      return text;
    }
    firmware_pass = {bridge::kWindowFirmwareArea, area.start, static_cast<uint32_t>(length), area.start};
  }
  const bool wanted[3] = {false, ctx.areas.private_data, ctx.areas.customized_data};
  for (size_t i = kPrivateArea; i <= kCustomizedArea; ++i) {
    if (wanted[i] && uint64_t{kFlashAreas[i].start} + kFlashAreas[i].length > image) {
      std::snprintf(text, sizeof text, "The firmware image ends before the end of the %s area.",
                    i == kPrivateArea ? "private data" : "customized data");
      return text;
    }
  }
  return {};
}

// Writes and compares the whole flash or the firmware area. Returns the pass result (non-zero
// for success).
uint32_t FirmwarePass(UpdaterContext& ctx, const Pass& pass) {
  const bool firmware_area = pass.mode == bridge::kWindowFirmwareArea;
  if (firmware_area && !WriteFirmwareFlag(ctx, 0)) return 0;
  if (!OpenWindow(ctx, pass)) return 0;
  bridge::FlashContext flash = FlashOf(ctx);
  uint32_t done = 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, pass.length, ctx.file.MutableBytes(), pass.offset,
                                 done) == 0) {
    bridge::DebugPrintf(&ctx.debug, "FlashWrite -- Transfer %d bytes to Firmware\n", static_cast<int>(done));
    ctx.view.SetProgressPosition(done);
  }
  if (!OpenWindow(ctx, pass)) return 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstCompare, pass.length, ctx.file.MutableBytes(), pass.offset,
                                 done) != 0) {
    return 0;
  }
  if (firmware_area && !WriteFirmwareFlag(ctx, 1)) return 0;
  ctx.Debug("FlashWrite -- Compare data OK.\n");
  return 1;
}

// Writes the checked data areas; any area not written completely fails the update.
uint32_t AreaPass(UpdaterContext& ctx) {
  const bool wanted[3] = {false, ctx.areas.private_data, ctx.areas.customized_data};
  for (size_t i = kPrivateArea; i <= kCustomizedArea; ++i) {
    if (!wanted[i]) continue;
    const FlashArea& area = kFlashAreas[i];
    const Pass pass{bridge::kWindowDataArea, area.start, area.length, area.start};
    if (!OpenWindow(ctx, pass)) return 0;
    bridge::FlashContext flash = FlashOf(ctx);
    uint32_t done = 0;
    if (bridge::BurstFlashTransfer(flash, bridge::kBurstWrite, area.length, ctx.file.MutableBytes(), area.start,
                                   done) != 0) {
      return 0;
    }
    bridge::DebugPrintf(&ctx.debug, "FlashWrite for Customized-- Transfer %d bytes to Firmware\n",
                        static_cast<int>(done));
    ctx.view.SetProgressPosition(done);
  }
  return 1;
}

void EndUsbUpdate(UpdaterContext& ctx, uint32_t result, bool written) {
  ReleaseFirmwareFile(ctx.file);
  ctx.view.SetStatusText("Status: Wait");
  ctx.view.SetCommandEnabled(Command::kUsbBurn, false);
  ctx.view.SetPercentageText("");
  ctx.view.SetActivityText("");
  LightingColour colour = kLightingBusyOrPassed;
  if (result != 0) {
    ctx.view.SetMessageLine(updater_settings::MessageText(ctx.settings, updater_settings::messages::msg_update_pass));
  } else {
    ctx.view.SetMessageLine(
        updater_settings::MessageText(ctx.settings, updater_settings::messages::msg_usb_update_fail));
    colour = kLightingFailed;
    ctx.view.SetCommandEnabled(Command::kUpdate, true);
  }
  if (written) {
    ctx.flash.progress_quiet = true;
    RestorePreservedString(ctx);
    ctx.flash.progress_quiet = false;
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

void EnableCommandsAfterRefusal(UpdaterContext& ctx) {
  ctx.view.SetCommandEnabled(Command::kUpdate, true);
  ctx.view.SetCommandEnabled(Command::kExit, true);
  ctx.view.SetCommandEnabled(Command::kClose, true);
  ctx.outcome = UpdateOutcome::kNotStarted;
}

}  // namespace

void UsbUpdateWorker(UpdaterContext& ctx) {
  Pass firmware_pass{0, 0, 0, 0};
  const std::string problem = ImageProblem(ctx, firmware_pass);
  if (!problem.empty()) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", problem);
    EndUsbUpdate(ctx, 0, false);
    return;
  }
  uint32_t result = 1;
  if (firmware_pass.length != 0) {
    ctx.area_mode = firmware_pass.mode;
    result = FirmwarePass(ctx, firmware_pass);
  }
  ctx.area_mode = bridge::kWindowDataArea;
  if (result != 0 && ctx.areas.other_area) result = AreaPass(ctx);
  EndUsbUpdate(ctx, result, true);
}

bool UsbBurn(UpdaterContext& ctx) {
  if (!ctx.file.IsOpen()) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", "Please select the burn file !");
    EnableCommandsAfterRefusal(ctx);
    return false;
  }
  if (!ctx.flash.IdKnown()) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", "Please execute Get ID function !");
    EnableCommandsAfterRefusal(ctx);
    return false;
  }
  if (ctx.areas.other_area && !(ctx.areas.firmware || ctx.areas.private_data || ctx.areas.customized_data)) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", "Please select the area to update !");
    EnableCommandsAfterRefusal(ctx);
    return false;
  }
  ctx.Debug("Start write data to flash.\n");
  ctx.outcome = UpdateOutcome::kRunning;
  return ctx.worker.Start([&ctx] { UsbUpdateWorker(ctx); });
}

bool StartUsbUpdate(UpdaterContext& ctx) {
  ctx.search = FindFirmwareFiles(ctx.directory);
  if (!ctx.search.usb_image_found) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", "No USB firmware file (*.hex) was found !");
    EnableCommandsAfterRefusal(ctx);
    return false;
  }
  ctx.view.SetBurnFileText(ctx.search.usb_image_name);
  ctx.file.path = ctx.search.usb_image_path;
  LoadFirmwareFile(ctx.file, ctx.search.usb_image_path, &ctx.debug);
  SendLightingCommand(ctx, kLightingBusyOrPassed, kLightingModeStart);
  ctx.clock.SleepMs(1000);
  bridge::GetFlashId(ctx.device, ctx.flash, ctx.view);
  return UsbBurn(ctx);
}

}  // namespace firmware
