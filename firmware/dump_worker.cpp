#include "firmware/dump_worker.h"

#include "bridge/debug_format.h"
#include "bridge/flash_access.h"
#include "firmware/dump_file.h"

namespace firmware {

void DumpWorker(UpdaterContext& ctx) {
  bool passed = false;
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowEntireFlash, 0,
                          ctx.flash.flash_size, {}) == 0) {
    bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case %d\n", 1);
  } else {
    DumpFileSink sink(ctx.file, ctx.view);
    bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view, &sink};
    uint32_t done = 0;
    if (bridge::BurstFlashTransfer(flash, bridge::kBurstReadToFile, ctx.flash.flash_size, {}, 0, done) == 0) {
      ctx.Debug("FlashRead -- Read data OK.\n");
      ctx.view.ShowMessage(bridge::MessageKind::kInformation, "Info", "Dump firmware has finished!");
      passed = true;
    }
  }
  ReleaseFirmwareFile(ctx.file);
  ctx.view.SetStatusText("Status: Wait");
  ctx.view.SetCommandEnabled(Command::kDump, false);
  ctx.Debug("Call ExitThread_0.\n");
  ctx.Debug("Call ExitThread_1.\n");
  ctx.outcome = passed ? UpdateOutcome::kDumpPassed : UpdateOutcome::kDumpFailed;
}

bool DumpFlash(UpdaterContext& ctx) {
  if (!ctx.file.IsOpen() || !ctx.file.for_writing) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", "Please select the dump file !");
    return false;
  }
  if (!ctx.flash.IdKnown()) {
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", "Please execute Get ID function !");
    return false;
  }
  ctx.Debug("Start read data from flash.\n");
  ctx.outcome = UpdateOutcome::kRunning;
  return ctx.worker.Start([&ctx] { DumpWorker(ctx); });
}

}  // namespace firmware
