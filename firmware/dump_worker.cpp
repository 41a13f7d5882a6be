#include "firmware/dump_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "bridge/debug_format.h"
#include "bridge/flash_access.h"
#include "firmware/dump_file.h"
#include "firmware/failure_text.h"
#include "platform/linux/unique_fd.h"

namespace firmware {
namespace {

bool OpenDumpWindow(UpdaterContext& ctx) {
  if (bridge::FlashAccess(ctx.device, bridge::AP_FLASH_BURST_LATER, bridge::kWindowEntireFlash, 0,
                          ctx.flash.flash_size, {}) != 0) {
    return true;
  }
  bridge::DebugPrintf(&ctx.debug, "Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case %d\n",
                      1);
  return false;
}

// Reads `size` bytes of the file at `path` into `bytes`; false when they cannot all be read.
bool ReadBack(const std::string& path, uint32_t size, std::vector<uint8_t>& bytes) {
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  bytes.assign(size, 0);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads the flash a second time and compares it with what the dump file holds: an answer that
// came back corrupted, or one that never came, would otherwise leave a wrong copy that looks
// complete.
bool VerifyDump(UpdaterContext& ctx) {
  const uint32_t size = ctx.flash.flash_size;
  std::vector<uint8_t> written;
  if (!ReadBack(ctx.file.path, size, written)) {
    ctx.failure.text = "The dump file " + ctx.file.path + " could not be read back.";
    return false;
  }
  if (!OpenDumpWindow(ctx)) return false;
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  uint32_t done = 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstCompare, size, written, 0, done) == 0)
    return true;
  ctx.failure.text =
      "The dump file " + ctx.file.path + " does not hold a reliable copy of the flash.";
  return false;
}

// Reads the whole flash into the dump file and checks it; false when the file does not hold
// the flash, with the reason in ctx.failure.
bool DumpWholeFlash(UpdaterContext& ctx) {
  if (!OpenDumpWindow(ctx)) return false;
  DumpFileSink sink(ctx.file, ctx.view);
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view, &sink};
  uint32_t done = 0;
  const uint32_t size = ctx.flash.flash_size;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstReadToFile, size, {}, 0, done) != 0) {
    if (ctx.device.last_failure == bridge::FailureCause::kNone) {
      ctx.failure.text = "The dump file " + ctx.file.path + " could not be written whole.";
    }
    return false;
  }
  ctx.Debug("FlashRead -- Read data OK.\n");
  return done == size && VerifyDump(ctx);
}

}  // namespace

void DumpWorker(UpdaterContext& ctx) {
  ctx.failure.Clear();
  ctx.device.last_failure = bridge::FailureCause::kNone;
  const bool passed = ctx.flash.flash_size != 0 && DumpWholeFlash(ctx);
  if (passed) {
    ctx.view.ShowMessage(bridge::MessageKind::kInformation, "Info", "Dump firmware has finished!");
  } else {
    ctx.failure.cause = ctx.device.last_failure;
    std::string text = CauseText(ctx.failure.cause, FailedJob::kDump);
    AppendSentence(text, ctx.failure.text);
    ctx.failure.text = text;
    if (!text.empty()) ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", text);
  }
  ReleaseFirmwareFile(ctx.file);
  ctx.view.SetStatusText("Status: Wait");
  ctx.view.SetCommandEnabled(Command::kDump, false);
  ctx.Debug("Call ExitThread_0.\n");
  ctx.Debug("Call ExitThread_1.\n");
  ctx.outcome = passed ? UpdateOutcome::kDumpPassed : UpdateOutcome::kDumpFailed;
}

bool DumpFlash(UpdaterContext& ctx) {
  ctx.failure.Clear();
  const char* refusal = nullptr;
  char unknown_chip[128];
  if (!ctx.file.IsOpen() || !ctx.file.for_writing) {
    refusal = "Please select the dump file !";
  } else if (!ctx.flash.IdKnown()) {
    refusal = "Please execute Get ID function !";
  } else if (ctx.flash.flash_size == 0) {
    std::snprintf(unknown_chip, sizeof unknown_chip,
                  "The flash chip (ID %u) is not one the updater knows, so its size is not known "
                  "and it cannot be dumped.",
                  ctx.flash.flash_id);
    refusal = unknown_chip;
  }
  if (refusal != nullptr) {
    ctx.failure.text = refusal;
    ctx.view.ShowMessage(bridge::MessageKind::kError, "Error", refusal);
    return false;
  }
  ctx.Debug("Start read data from flash.\n");
  ctx.outcome = UpdateOutcome::kRunning;
  return ctx.worker.Start([&ctx] { DumpWorker(ctx); });
}

}  // namespace firmware
