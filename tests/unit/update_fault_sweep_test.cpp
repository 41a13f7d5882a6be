// A complete update (MCU image, then the firmware area of the bridge flash) run once per
// exchange with that exchange refused, once per exchange with it dropped, and with the flash
// read-back corrupted. Whatever goes wrong on the wire, the updater must never claim success
// for a device that does not hold both images (and the firmware flag), must release the bridge's
// IIC idle state (unless the release write itself is lost), must never lose the device's USB
// string and must always end.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "devsim/sim_machine.h"
#include "devsim/synthetic_images.h"
#include "firmware/mcu_update.h"
#include "firmware/updater_context.h"
#include "firmware/updater_session.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "updater_fixture.h"

namespace {

using firmware::UpdateOutcome;

constexpr const char* kPassLine = "The entire flash has been updated, please re-plug the device.";
constexpr uint32_t kFirmwareArea = 0x180000;
constexpr uint32_t kFlagBlock = 0x70000;
constexpr uint32_t kStringRecord = 0x520180;
constexpr uint32_t kStringRecordLength = 26;

// Large flash data reports (the most a hidraw report can carry) keep every pass to a few
// reports, so that a whole update is a few hundred exchanges.
constexpr uint16_t kFlashCount = 16382;

// The firmware area the update writes: Header_len + Boot_Size rounded up to one 64 KiB sector.
constexpr uint32_t kHeaderLen = 0x200;
constexpr uint32_t kBootSize = 0x100;
constexpr uint32_t kFirmwareWritten = 0x10000;
constexpr uint32_t kUsbImageSize = kFirmwareArea + kFirmwareWritten;
constexpr uint32_t kMcuImageSize = 300;  // three boot loader blocks, the last one padded

// What one run left behind.
struct Observed {
  bool refreshed = false;
  bool update_started = false;
  bool ended = false;  // the worker finished within the virtual-time and exchange budget
  UpdateOutcome outcome = UpdateOutcome::kNone;
  bool pass_line_shown = false;
  bool firmware_written = false;  // the flash holds the image's firmware area
  bool mcu_programmed = false;    // the MCU holds the MCU image
  uint8_t firmware_flag = 0;
  uint32_t iic_control = 0;
  bool string_kept = false;
  uint64_t exchanges = 0;
  uint64_t elapsed_ms = 0;

  bool ClaimsSuccess() const { return outcome == UpdateOutcome::kPassed || pass_line_shown; }
};

// One simulated device and one updater, fresh for every run.
struct Session {
  explicit Session(const std::string& directory)
      : machine(testing_support::kUpdaterVid, testing_support::kUpdaterPid, MachineOptions(clock)),
        ctx(clock, debug, view) {
    ctx.directory = directory;
    ctx.state_directory = directory + "/state";
    ctx.areas = updater_settings::BurnAreaFor(1);  // "Other Area" with "Firmware" only
  }
  ~Session() { ctx.worker.Join(); }

  static devsim::SimMachineOptions MachineOptions(platform::Clock& clock) {
    devsim::SimMachineOptions options;
    options.clock = &clock;
    options.shape.flash_count = kFlashCount;
    return options;
  }

  platform::VirtualClock clock;
  platform::RecordingDebugSink debug;
  testing_support::RecordingUpdaterView view;
  devsim::SimMachine machine;
  firmware::UpdaterContext ctx;
};

// The bridge register write that releases the IIC idle state: REPORT_REG_WRITE of 0x80000001
// to 0x03FF0000 (sub-command 0, address and value little-endian from byte 3).
bool IsIicReleaseWrite(const devsim::Exchange& e) {
  const auto le32 = [&e](size_t at) {
    return uint32_t{e.bytes[at]} | uint32_t{e.bytes[at + 1]} << 8 | uint32_t{e.bytes[at + 2]} << 16 |
           uint32_t{e.bytes[at + 3]} << 24;
  };
  return e.kind == devsim::ExchangeKind::kSetOutput && e.bytes.size() >= 11 &&
         e.report_id == devsim::BridgeReportShape{}.command_id && e.bytes[2] == 0 &&
         le32(3) == firmware::kBridgeIicControl && le32(7) == firmware::kBridgeIicRelease;
}

struct Budget {
  uint64_t virtual_ms = 0;
  uint64_t exchanges = 0;
};

class UpdateFaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("update-fault-sweep-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    devsim::SyntheticFlashOptions usb;
    usb.size = kUsbImageSize;
    usb.header_len = kHeaderLen;
    usb.boot_size = kBootSize;
    usb.seed = 7;  // differs from what the simulated flash holds
    usb_image_ = devsim::MakeSyntheticFlashImage(usb);
    ASSERT_TRUE(devsim::WriteImageFile((dir_ / "fw.hex").string(), usb_image_));
    devsim::SyntheticMcuOptions mcu;
    mcu.size = kMcuImageSize;
    mcu.seed = 9;
    mcu_image_ = devsim::MakeSyntheticMcuImage(mcu);
    ASSERT_TRUE(devsim::WriteImageFile((dir_ / "mcu.bin").string(), mcu_image_));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Refresh, the Update command and the workers, with `plan` on the wire from the first
  // exchange of the refresh on. `trace`, when given, receives every exchange.
  Observed Run(const devsim::FaultPlan& plan, const Budget& budget,
               std::vector<devsim::Exchange>* trace = nullptr) {
    Session session(dir_.string());
    session.machine.trace->SetRecording(trace != nullptr);
    const std::vector<uint8_t> string_before = session.machine.flash->Read(kStringRecord, kStringRecordLength);
    session.machine.faults->SetPlan(plan);
    Observed seen;
    seen.refreshed = firmware::Refresh(session.ctx, session.machine.hid, session.machine.usb).outcome ==
                     firmware::RefreshOutcome::kDeviceReady;
    if (seen.refreshed) seen.update_started = firmware::RunUpdateCommand(session.ctx);
    seen.ended = WaitForWorker(session, budget);
    seen.outcome = session.ctx.outcome.load();
    const auto& lines = session.view.message_lines;
    seen.pass_line_shown = std::find(lines.begin(), lines.end(), kPassLine) != lines.end();
    const std::vector<uint8_t> written = session.machine.flash->Read(kFirmwareArea, kFirmwareWritten);
    seen.firmware_written = std::equal(written.begin(), written.end(), usb_image_.begin() + kFirmwareArea);
    seen.mcu_programmed = McuHoldsImage(*session.machine.mcu);
    seen.firmware_flag = session.machine.flash->Read(kFlagBlock, 1)[0];
    seen.iic_control = session.machine.bridge->Register(firmware::kBridgeIicControl);
    seen.string_kept = session.machine.flash->Read(kStringRecord, kStringRecordLength) == string_before;
    seen.exchanges = session.machine.faults->ExchangeCount();
    seen.elapsed_ms = session.clock.NowMs();
    if (trace != nullptr) *trace = session.machine.trace->Exchanges();
    return seen;
  }

  // Waits for the worker, in bounded virtual time and device traffic. A worker over budget is
  // cut off from the device so that it ends, and the run counts as hung.
  static bool WaitForWorker(Session& session, const Budget& budget) {
    while (session.ctx.worker.Running()) {
      if (budget.virtual_ms != 0 && (session.clock.NowMs() > budget.virtual_ms ||
                                     session.machine.faults->ExchangeCount() > budget.exchanges)) {
        devsim::FaultPlan gone;
        gone.disconnect_at = 1;
        session.machine.faults->SetPlan(gone);
        session.ctx.worker.Join();
        return false;
      }
      std::this_thread::yield();
    }
    session.ctx.worker.Join();
    return true;
  }

  bool McuHoldsImage(const devsim::SimMcu& mcu) const {
    const std::vector<uint8_t> app = mcu.Application();
    const size_t padded = (mcu_image_.size() + firmware::kMcuBlockSize - 1) / firmware::kMcuBlockSize *
                          firmware::kMcuBlockSize;
    return std::equal(mcu_image_.begin(), mcu_image_.end(), app.begin()) &&
           std::all_of(app.begin() + static_cast<std::ptrdiff_t>(mcu_image_.size()),
                       app.begin() + static_cast<std::ptrdiff_t>(padded), [](uint8_t b) { return b == 0xFF; });
  }

  // The properties every run must keep, whatever went wrong.
  static void ExpectSound(const Observed& seen, bool release_checked) {
    EXPECT_TRUE(seen.ended) << "the worker did not end within its budget";
    if (seen.ClaimsSuccess()) {
      EXPECT_TRUE(seen.firmware_written) << "success claimed, but the firmware area is not in the flash";
      EXPECT_TRUE(seen.mcu_programmed) << "success claimed, but the MCU does not hold its image";
      EXPECT_EQ(seen.firmware_flag, 1) << "success claimed, but the firmware flag is not set";
    }
    if (seen.update_started && release_checked) {
      EXPECT_EQ(seen.iic_control, firmware::kBridgeIicRelease) << "the bridge's IIC idle state was not released";
    }
    EXPECT_TRUE(seen.string_kept) << "the USB string record at 0x520180 changed";
  }

  // A clean run: it must pass, and its exchange count sets the sweep's range. `trace`, when
  // given, receives its exchanges.
  Observed CleanRun(std::vector<devsim::Exchange>* trace) {
    Observed clean = Run({}, {}, trace);
    EXPECT_TRUE(clean.ended);
    EXPECT_EQ(clean.outcome, UpdateOutcome::kPassed);
    EXPECT_TRUE(clean.firmware_written);
    EXPECT_TRUE(clean.mcu_programmed);
    EXPECT_EQ(clean.iic_control, firmware::kBridgeIicRelease);
    EXPECT_TRUE(clean.string_kept);
    return clean;
  }

  static Budget BudgetFor(const Observed& clean) {
    return {clean.elapsed_ms + 60'000, clean.exchanges * 2 + 1000};
  }

  std::filesystem::path dir_;
  std::vector<uint8_t> usb_image_;
  std::vector<uint8_t> mcu_image_;
};

enum class Fault { kRefused, kDropped };

class EveryExchange : public UpdateFaultSweep, public ::testing::WithParamInterface<Fault> {};

TEST_P(EveryExchange, FailsSafely) {
  std::vector<devsim::Exchange> clean_trace;
  const Observed clean = CleanRun(&clean_trace);
  ASSERT_GT(clean.exchanges, 50u);
  ASSERT_LT(clean.exchanges, 1000u) << "keep the sweep small";
  ASSERT_EQ(clean_trace.size(), clean.exchanges);
  for (uint64_t i = 1; i <= clean.exchanges; ++i) {
    devsim::FaultPlan plan;
    (GetParam() == Fault::kRefused ? plan.fail_at : plan.drop_at) = i;
    SCOPED_TRACE((GetParam() == Fault::kRefused ? "fail_at=" : "drop_at=") + std::to_string(i) + ": " +
                 devsim::FormatExchange(clean_trace[i - 1]).substr(0, 64));
    const Observed seen = Run(plan, BudgetFor(clean));
    // A release write that the bridge refused or lost goes unnoticed: the command routines count
    // a refused report as sent, and the register is not read back, since what that bridge
    // register reads back is the bridge's own business. The re-plug that the result message
    // asks for resets the bridge.
    ExpectSound(seen, !IsIicReleaseWrite(clean_trace[i - 1]));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EveryExchange, ::testing::Values(Fault::kRefused, Fault::kDropped),
                         [](const ::testing::TestParamInfo<Fault>& param) {
                           return param.param == Fault::kRefused ? std::string("Refused") : std::string("Dropped");
                         });

TEST_F(UpdateFaultSweep, CorruptedFlashReadBack) {
  const Observed clean = CleanRun(nullptr);
  devsim::FaultPlan plan;
  plan.corrupt_report_id = devsim::BridgeReportShape{}.flash_id;
  plan.corrupt_from = 1;
  const Observed seen = Run(plan, BudgetFor(clean));
  ExpectSound(seen, true);
  EXPECT_FALSE(seen.ClaimsSuccess()) << "the compare pass must see the corrupted read-back";
}

}  // namespace
