#include "firmware/dump_worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "bridge/debug_format.h"
#include "bridge/flash_access.h"
#include "firmware/dump_file.h"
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
  // The file must be on the disk before it is read back: a late write error (a full disk, a
  // quota, a network file system) shows only here.
  if (::fsync(ctx.file.handle.get()) != 0) {
    ctx.failure.details.push_back(
        {.kind = ProblemKind::kDumpNotWrittenWhole, .path = ctx.file.path});
    return false;
  }
  if (!ReadBack(ctx.file.path, size, written)) {
    ctx.failure.details.push_back({.kind = ProblemKind::kDumpNotReadBack, .path = ctx.file.path});
    return false;
  }
  if (!OpenDumpWindow(ctx)) return false;
  bridge::FlashContext flash{ctx.device, ctx.flash, ctx.view};
  uint32_t done = 0;
  if (bridge::BurstFlashTransfer(flash, bridge::kBurstCompare, size, written, 0, done) == 0)
    return true;
  ctx.failure.details.push_back({.kind = ProblemKind::kDumpUnreliable, .path = ctx.file.path});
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
    if (!ctx.device.last_failure) {
      ctx.failure.details.push_back(
          {.kind = ProblemKind::kDumpNotWrittenWhole, .path = ctx.file.path});
    }
    return false;
  }
  ctx.Debug("FlashRead -- Read data OK.\n");
  return done == size && VerifyDump(ctx);
}

}  // namespace

void DumpWorker(UpdaterContext& ctx) {
  ctx.failure.Clear();
  ctx.failure.job = FailedJob::kDump;
  ctx.device.last_failure.reset();
  const bool passed = ctx.flash.flash_size != 0 && DumpWholeFlash(ctx);
  if (passed) {
    ctx.view.Report({NoticeId::kDumpFinished});
  } else {
    ctx.failure.cause = ctx.device.last_failure;
    if (ctx.failure.Known()) ctx.view.ReportFailure(ctx.failure);
  }
  ReleaseFirmwareFile(ctx.file);
  ctx.view.SetStatus(bridge::PassStatus::kWait);
  ctx.view.SetCommandEnabled(Command::kDump, false);
  ctx.Debug("Call ExitThread_0.\n");
  ctx.Debug("Call ExitThread_1.\n");
  ctx.outcome = passed ? UpdateOutcome::kDumpPassed : UpdateOutcome::kDumpFailed;
}

bool DumpFlash(UpdaterContext& ctx) {
  ctx.failure.Clear();
  std::optional<Notice> refusal;
  if (!ctx.file.IsOpen() || !ctx.file.for_writing) {
    refusal = Notice{NoticeId::kSelectDumpFile};
  } else if (!ctx.flash.IdKnown()) {
    refusal = Notice{NoticeId::kRunGetIdFirst};
  } else if (ctx.flash.flash_size == 0) {
    refusal = Notice{.id = NoticeId::kUnknownChipForDump, .chip_id = ctx.flash.flash_id};
  }
  if (refusal) {
    ctx.failure.refusal = refusal;
    ctx.view.Report(*refusal);
    return false;
  }
  ctx.Debug("Start read data from flash.\n");
  ctx.outcome = UpdateOutcome::kRunning;
  return ctx.worker.Start([&ctx] { DumpWorker(ctx); });
}

}  // namespace firmware
