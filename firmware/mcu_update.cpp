#include "firmware/mcu_update.h"

#include <algorithm>
#include <array>

#include "bridge/commands.h"
#include "firmware/flash_area.h"
#include "firmware/lighting.h"
#include "firmware/mcu_registers.h"
#include "firmware/usb_update.h"

namespace firmware {
namespace {

constexpr size_t kWholeFrameLength = 9;
constexpr size_t kBlockFrameLength = 9 + kMcuBlockSize;
// The release of the bridge's IIC idle state is written this many times; a release the bridge
// refused is written again, at most kIicReleaseAttempts times in all.
constexpr int kIicReleaseWrites = 2;
constexpr int kIicReleaseAttempts = 4;

bool ReadRegister(UpdaterContext& ctx, uint8_t reg, uint8_t& value) {
  return bridge::ReadMcuRegister(ctx.device, reg, value);
}

// Runs one command routine; true when every exchange was carried out and the device took
// each report. The command routines count a report the device refused as sent, which would
// let a write the MCU never saw pass for done.
template <typename Routine>
bool Taken(UpdaterContext& ctx, Routine&& routine) {
  ctx.device.last_failure.reset();
  const bool carried_out = routine();
  return carried_out && !ctx.device.last_failure;
}

// Builds the frame head: register, letter, 0, address (big-endian), block count (big-endian).
void FrameHead(std::array<uint8_t, kBlockFrameLength>& frame, char letter, uint32_t address,
               uint16_t blocks) {
  frame[0] = MCU_REG_BOOT_COMMAND;
  frame[1] = static_cast<uint8_t>(letter);
  frame[2] = 0;
  for (int i = 0; i < 4; ++i) frame[3 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
  frame[7] = static_cast<uint8_t>(blocks >> 8);
  frame[8] = static_cast<uint8_t>(blocks);
}

bool SendFrame(UpdaterContext& ctx, std::array<uint8_t, kBlockFrameLength>& frame, size_t length) {
  return Taken(ctx, [&] {
    return bridge::IicAccess(ctx.device, bridge::kKindIicWrite, bridge::kMcuIicAddress,
                             static_cast<uint32_t>(length), frame, 0) != 0;
  });
}

void ShowBlockProgress(UpdaterContext& ctx, char letter, uint32_t done, uint32_t length) {
  ctx.view.SetDone(done);
  ctx.view.SetProgressPosition(done);
  ctx.view.SetPercentage(bridge::PercentageOf(done, length, false));
  ctx.view.SetActivity(letter == 'w' ? bridge::Activity::kMcuDownloading
                                     : bridge::Activity::kMcuVerifying);
}

bool SetBridgeIic(UpdaterContext& ctx, uint32_t value) {
  return Taken(ctx, [&] {
    return bridge::RegAccess(ctx.device, bridge::kKindRegWrite, kBridgeIicControl, value) != 0;
  });
}

// Releases the bridge's IIC idle state. A write the bridge lost would leave the bus held
// without a word, so the release goes out twice (writing it again changes nothing), and a
// write the bridge refused is repeated. True when at least one release was taken.
bool ReleaseBridgeIic(UpdaterContext& ctx) {
  int taken = 0;
  for (int attempt = 0; attempt < kIicReleaseAttempts && taken < kIicReleaseWrites; ++attempt) {
    if (SetBridgeIic(ctx, kBridgeIicRelease)) ++taken;
  }
  return taken != 0;
}

// Keeps the cause of the step that just failed. A step that failed without a failed exchange
// found the MCU's answer wrong (a stage it reported as failed).
void NoteStepFailure(UpdaterContext& ctx) {
  if (!ctx.failure.cause)
    ctx.failure.cause = ctx.device.last_failure.value_or(platform::ErrorCause::kInvalidAnswer);
}

// The programming steps; false at the first that fails, after its debug line.
bool ProgramMcu(UpdaterContext& ctx) {
  const uint32_t length = ctx.file.length;
  if (length == 0 || length > kMcuImageMaxLength || ctx.file.data.empty()) return false;
  if (!SetBridgeIic(ctx, kBridgeIicIdle)) {
    ctx.Debug("Set KM5805 IIC Idle Fail!\n");
    NoteStepFailure(ctx);
    return false;
  }
  struct Step {
    uint32_t wait_ms;
    bool (*run)(UpdaterContext&, char);
    char letter;
    const char* failure;
  };
  static constexpr Step kSteps[] = {
      {500, BootCommandWhole, 'e', "Erase Fail!\n"},
      {500, BootCommandWhole, 'b', "Blank Check Fail!\n"},
      {500, BootCommandBlocks, 'w', "Program Fail!\n"},
      {1000, BootCommandBlocks, 'v', "Verify Fail!\n"},
  };
  ctx.clock.SleepMs(500);
  ctx.device.last_failure.reset();
  if (EnterBootLoader(ctx) == 0) {
    ctx.Debug("Enter Boot Mode Fail!\n");
    NoteStepFailure(ctx);
    return false;
  }
  for (const Step& step : kSteps) {
    ctx.clock.SleepMs(step.wait_ms);
    ctx.device.last_failure.reset();
    if (!step.run(ctx, step.letter)) {
      ctx.Debug(step.failure);
      NoteStepFailure(ctx);
      return false;
    }
  }
  return true;
}

void EndMcuUpdate(UpdaterContext& ctx, bool success) {
  ReleaseFirmwareFile(ctx.file);
  ctx.view.SetStatus(bridge::PassStatus::kWait);
  if (!ReleaseBridgeIic(ctx)) {
    ctx.Debug("Set KM5805 IIC release Idle Fail!\n");
    if (success) NoteStepFailure(ctx);
    success = false;
  }
  ctx.view.SetCommandEnabled(Command::kUsbBurn, false);
  ctx.view.SetCommandEnabled(Command::kMcuBurn, false);
  if (success && ctx.search.usb_image_found && !ctx.stop_requested.load()) {
    ctx.clock.SleepMs(1000);
    StartUsbUpdate(ctx);  // the USB update owns the rest; a refusal enables the commands again
    return;
  }
  // A stop asked for while the MCU was written leaves a found USB image unwritten: the update
  // as asked for did not pass, although the MCU did.
  const bool usb_left = success && ctx.search.usb_image_found;
  ctx.view.SetPercentage(std::nullopt);
  ctx.view.SetActivity(bridge::Activity::kNone);
  if (!usb_left) {
    ctx.view.ShowMessage(success ? UpdaterMessage::kUpdatePassed
                                 : UpdaterMessage::kMcuUpdateFailed);
  }
  if (!success || usb_left) ctx.view.SetCommandEnabled(Command::kUpdate, true);
  if (!success && ctx.failure.Known()) ctx.view.ReportFailure(ctx.failure);
  ctx.view.SetCommandEnabled(Command::kExit, true);
  ctx.view.SetCommandEnabled(Command::kClose, true);
  ctx.clock.SleepMs(500);
  const bool passed = success && !usb_left;
  SendLightingCommand(ctx, passed ? kLightingBusyOrPassed : kLightingFailed, kLightingModeEnd);
  ctx.Debug("Call ExitThread_0.\n");
  ctx.Debug("Call ExitThread_1.\n");
  ctx.outcome = passed     ? UpdateOutcome::kPassed
                : usb_left ? UpdateOutcome::kUsbFailed
                           : UpdateOutcome::kMcuFailed;
}

}  // namespace

uint8_t EnterBootLoader(UpdaterContext& ctx) {
  uint8_t on = 1;
  if (bridge::GpioAccess(ctx.device, bridge::kKindGpioDirection, 1, on) == 0) return 0;
  if (bridge::GpioAccess(ctx.device, bridge::kKindGpioLevel, 1, on) == 0) return 0;
  bool in_boot_loader = false;
  for (int attempt = 0; attempt < 100 && !in_boot_loader; ++attempt) {
    ctx.clock.SleepMs(10);
    uint8_t mode = 0;
    if (!ReadRegister(ctx, MCU_REG_MODE, mode)) return 0;
    // A read the bridge refused or lost still counts as carried out and hands back the previous
    // IIC reply, which after the boot request's write is 0. Only a second 0 in a row means the
    // boot loader runs; otherwise the frames would go to the application as register writes.
    if (mode == 0 && !ReadRegister(ctx, MCU_REG_MODE, mode)) return 0;
    if (mode == 0) {
      in_boot_loader = true;
    } else if (mode == 1) {
      ctx.clock.SleepMs(10);
      if (!Taken(ctx, [&] {
            return bridge::WriteMcuRegister(ctx.device, MCU_REG_BOOT_REQUEST, 0x01);
          })) {
        return 0;
      }
    }
  }
  if (!in_boot_loader) return 0;
  uint8_t version = 0;
  for (int attempt = 0; attempt < 10; ++attempt) {
    ctx.clock.SleepMs(10);
    if (!ReadRegister(ctx, MCU_REG_BOOT_VERSION, version)) return 0;
    if (version != 0x00 && version != 0xFF) break;
  }
  return version;
}

bool WaitBootLoaderReady(UpdaterContext& ctx) {
  for (int poll = 0; poll < 100; ++poll) {
    ctx.clock.SleepMs(10);
    uint8_t busy = 0;
    if (!ReadRegister(ctx, MCU_REG_BUSY, busy)) return false;
    if (busy == 0) return true;
  }
  return false;
}

bool BootCommandWhole(UpdaterContext& ctx, char letter) {
  std::array<uint8_t, kBlockFrameLength> frame{};
  const auto blocks = static_cast<uint16_t>((ctx.file.length + kMcuBlockSize - 1) / kMcuBlockSize);
  FrameHead(frame, letter, kMcuAppStart, blocks);
  if (!SendFrame(ctx, frame, kWholeFrameLength)) return false;
  return WaitBootLoaderReady(ctx);
}

bool BootCommandBlocks(UpdaterContext& ctx, char letter) {
  const uint32_t length = ctx.file.length;
  const auto image = ctx.file.Bytes();
  ctx.view.SetTotal(length);
  ctx.view.SetProgressRange(length);
  ctx.view.SetProgressPosition(0);
  ctx.view.SetStatus(letter == 'w' ? bridge::PassStatus::kWrite : bridge::PassStatus::kCompare);
  uint32_t address = kMcuAppStart;
  uint32_t remaining = length;
  std::array<uint8_t, kBlockFrameLength> frame{};
  while (remaining >= 1) {
    const uint32_t n = std::min(kMcuBlockSize, remaining);
    FrameHead(frame, letter, address, 1);
    const uint32_t offset = address - kMcuAppStart;
    std::copy_n(image.begin() + offset, n, frame.begin() + kWholeFrameLength);
    std::fill(frame.begin() + kWholeFrameLength + n, frame.end(), uint8_t{0xFF});
    if (!SendFrame(ctx, frame, kBlockFrameLength) || !WaitBootLoaderReady(ctx)) return false;
    address += kMcuBlockSize;
    remaining -= n;
    ctx.clock.SleepMs(20);
    ShowBlockProgress(ctx, letter, length - remaining, length);
  }
  return true;
}

void McuUpdateWorker(UpdaterContext& ctx) {
  ctx.failure.Clear();
  const bool success = ProgramMcu(ctx);
  EndMcuUpdate(ctx, success);
}

bool McuBurn(UpdaterContext& ctx) {
  ctx.Debug("Start write data to flash.\n");
  ctx.outcome = UpdateOutcome::kRunning;
  return ctx.worker.Start([&ctx] { McuUpdateWorker(ctx); });
}

}  // namespace firmware
