// Every shape of update, and the dump, run once per exchange of a clean run with that exchange
// refused, dropped (acknowledged but never delivered), answered with corrupted data, or with the
// device disconnected from there on. Whatever goes wrong on the wire, the updater must never
// claim a success the device does not hold, never lose the device's data (its USB string, the
// areas it did not choose to write), always release the bridge's IIC bus and always end; and
// after every failed update the same update, run again on the device the failure left, passes.
//
// Repeated work (runs of flash data reports, the MCU's blocks, busy polls, the lighting writes)
// and most of the refresh, which every shape shares, are sampled with a stride, their first and
// last exchanges always included; every other exchange is faulted in turn.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/flash_id.h"
#include "bridge/open_bridge.h"
#include "devsim/sim_machine.h"
#include "devsim/synthetic_images.h"
#include "firmware/dump_worker.h"
#include "firmware/mcu_registers.h"
#include "firmware/mcu_update.h"
#include "firmware/updater_context.h"
#include "firmware/updater_session.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "tests/support/updater_fixture.h"

namespace {

using devsim::Exchange;
using devsim::ExchangeKind;
using firmware::UpdateOutcome;

constexpr const char* kPassLine = "The entire flash has been updated, please re-plug the device.";
constexpr const char* kDumpFinished = "Dump firmware has finished!";
constexpr uint32_t kFlagByte = 0x70000;
constexpr uint32_t kStringRecord = 0x520180;
constexpr uint32_t kStringRecordLength = 26;

// Large flash data reports (the most a hidraw report can carry) keep every pass to few reports.
constexpr uint16_t kFlashCount = 16382;

// The firmware area the update writes: Header_len + Boot_Size rounded up to one 64 KiB sector.
constexpr uint32_t kFirmwareArea = 0x180000;
constexpr uint32_t kFirmwareWritten = 0x10000;
// The smallest image the refresh takes: it ends with the version at 0x4F0000.
constexpr uint32_t kFirmwareImageSize = 0x4F0010;
constexpr uint32_t kMcuImageSize = 0x900;  // 18 boot loader blocks, with its version

enum class Fault { kRefused, kDropped, kCorrupted, kDisconnected };

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kRefused:
      return "Refused";
    case Fault::kDropped:
      return "Dropped";
    case Fault::kCorrupted:
      return "Corrupted";
    case Fault::kDisconnected:
      return "Disconnected";
  }
  return "";
}

struct Range {
  uint32_t start;
  uint32_t length;
};

// One shape of update (or the dump): what lies in the folder, what is chosen, what it writes.
// How much of the refresh a shape faults: the refresh is the same for every shape, so most
// sample it; the customized area, which holds the USB string, takes the refresh's reading of the
// string whole, and the MCU alone (the cheapest) takes all of it.
enum class RefreshFaults { kSampled, kStringReadWhole, kWhole };

struct Shape {
  const char* name;
  bool usb = false;  // a *.hex image lies in the folder
  uint32_t usb_size = 0x800000;
  bool mcu = false;   // a *.bin image lies in the folder
  int burn_area = 0;  // USB_Burn_Area; with the boxes below for "Other Area"
  bool firmware = false, private_data = false, customized_data = false;
  bool dump = false;
  uint16_t chip = 25;          // the flash chip the bridge reports
  std::vector<Range> written;  // what the update writes of the image
  uint32_t data_stride = 1;    // sampling of runs of flash data reports
  uint32_t run_stride = 4;     // sampling of other repeated work (1000: its first and last)
  RefreshFaults refresh = RefreshFaults::kSampled;
  // The hand-over from the MCU update to the USB update: of the MCU update (which "MCU only"
  // faults) only its first and last exchange and its end from the last boot loader frame on,
  // and of the USB update (which "Firmware area" faults) from its "Get ID" on every fourth.
  bool hand_over = false;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name;
}

std::vector<Shape> Shapes() {
  const Range firmware{kFirmwareArea, kFirmwareWritten};
  const Range private_area{0x4F0000, 0x10000};
  const Range customized_area{0x500000, 0x300000};
  std::vector<Shape> shapes;
  // An image shorter than the flash, as "Entire Flash" allows, that still covers the string.
  shapes.push_back({.name = "EntireFlash",
                    .usb = true,
                    .usb_size = 0x530000,
                    .written = {{0, 0x530000}},
                    .data_stride = 97,
                    .run_stride = 1000});
  shapes.push_back({.name = "FirmwareArea",
                    .usb = true,
                    .usb_size = kFirmwareImageSize,
                    .burn_area = 1,
                    .firmware = true,
                    .written = {firmware},
                    .run_stride = 1000});
  shapes.push_back({.name = "PrivateArea",
                    .usb = true,
                    .usb_size = 0x500000,
                    .burn_area = 1,
                    .private_data = true,
                    .written = {private_area},
                    .run_stride = 1000});
  shapes.push_back({.name = "CustomizedArea",
                    .usb = true,
                    .burn_area = 1,
                    .customized_data = true,
                    .written = {customized_area},
                    .data_stride = 48,
                    .run_stride = 1000,
                    .refresh = RefreshFaults::kStringReadWhole});
  shapes.push_back({.name = "DataAreas",
                    .usb = true,
                    .burn_area = 1,
                    .private_data = true,
                    .customized_data = true,
                    .written = {private_area, customized_area},
                    .data_stride = 97,
                    .run_stride = 1000});
  shapes.push_back(
      {.name = "McuOnly", .mcu = true, .written = {}, .refresh = RefreshFaults::kWhole});
  shapes.push_back({.name = "McuThenFirmwareArea",
                    .usb = true,
                    .usb_size = kFirmwareImageSize,
                    .mcu = true,
                    .burn_area = 1,
                    .firmware = true,
                    .written = {firmware},
                    .run_stride = 1000,
                    .hand_over = true});
  shapes.push_back({.name = "Dump", .dump = true, .chip = 34, .written = {}});  // a 256 KiB chip
  return shapes;
}

// What one run left behind.
struct Observed {
  bool ended = false;  // the worker finished within the virtual-time and exchange budget
  bool started = false;
  UpdateOutcome outcome = UpdateOutcome::kNone;
  bool claims_success = false;
  std::string failure;
  std::vector<uint8_t> mcu_application;
  bool mcu_holds_application = false;
  uint32_t iic_control = 0;
  std::vector<uint8_t> dump_file;
  std::string string_copy;         // the copies kept in the state folder
  uint64_t refresh_exchanges = 0;  // how many of the exchanges the refresh made
  bool offered = false;            // the refresh offered the update
  uint64_t exchanges = 0;
  uint64_t elapsed_ms = 0;
};

std::vector<uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Virtual time with a limit: once a run has used it up, the device goes away, so that a worker
// caught in a loop of waits ends (and the run counts as hung).
class BudgetClock final : public platform::Clock {
 public:
  uint64_t NowMs() const override { return time_.NowMs(); }
  void Limit(uint64_t limit_ms, devsim::FaultyHidDevice& device) {
    limit_ms_ = limit_ms;
    device_ = &device;
  }
  bool Over() const { return over_.load(); }

 private:
  bool Wait(uint32_t ms, const std::stop_token& stop) override {
    const bool slept = time_.SleepMs(ms, stop);
    if (limit_ms_ != 0 && time_.NowMs() > limit_ms_ && device_ != nullptr &&
        !over_.exchange(true)) {
      device_->SetPlan({.disconnect_at = 1});
    }
    return slept;
  }

  platform::VirtualClock time_;
  uint64_t limit_ms_ = 0;
  devsim::FaultyHidDevice* device_ = nullptr;
  std::atomic<bool> over_{false};
};

// One simulated device and one updater, fresh for every run but for the flash, which is set back
// to the device's content (one flash for all runs spares an 8 MiB allocation per run).
struct Session {
  Session(const std::filesystem::path& dir, const Shape& shape,
          std::shared_ptr<devsim::SimFlash> flash)
      : view(settings),
        machine(testing_support::kUpdaterVid, testing_support::kUpdaterPid,
                MachineOptions(clock, std::move(flash))),
        ctx(clock, debug, view, settings) {
    ctx.directory = dir.string();
    ctx.state_directory = (dir / "state").string();
    ctx.areas = updater_settings::BurnAreaFor(shape.burn_area);
    if (shape.burn_area != 0) {
      ctx.areas.firmware = shape.firmware;
      ctx.areas.private_data = shape.private_data;
      ctx.areas.customized_data = shape.customized_data;
    }
    machine.flash->SetChipIndex(shape.chip);
  }
  ~Session() { ctx.worker.Join(); }

  static devsim::SimMachineOptions MachineOptions(platform::Clock& clock,
                                                  std::shared_ptr<devsim::SimFlash> flash) {
    devsim::SimMachineOptions options;
    options.clock = &clock;
    options.shape.flash_count = kFlashCount;
    options.flash = std::move(flash);
    return options;
  }

  BudgetClock clock;
  platform::RecordingDebugSink debug;
  updater_settings::Settings settings;
  testing_support::RecordingUpdaterView view;
  devsim::SimMachine machine;
  firmware::UpdaterContext ctx;
};

struct Budget {
  uint64_t virtual_ms = 0;
  uint64_t exchanges = 0;
};

bool IsFlashData(const Exchange& e) {
  return e.report_id == devsim::BridgeReportShape{}.flash_id;
}

// What an exchange does, its data aside: the direction and report, the sub-command of a command
// or IIC report, and the register (first data byte) of an IIC transfer. Repeated work (data
// chunks, boot loader blocks, busy polls, lighting writes) repeats the same signatures.
// The boot loader's command letter counts too, so that the program and the verify pass are
// runs of their own.
uint64_t Signature(const Exchange& e) {
  uint64_t signature = uint64_t{static_cast<uint32_t>(e.kind)} << 32 | uint64_t{e.report_id} << 24;
  if (e.kind == ExchangeKind::kSetOutput && !IsFlashData(e) && e.bytes.size() > 6) {
    signature |= uint64_t{e.bytes[2]} << 16;
    if (e.report_id == devsim::BridgeReportShape{}.iic_id) {
      signature |= uint64_t{e.bytes[5]} << 8;
      if (e.bytes[5] == firmware::MCU_REG_BOOT_COMMAND) signature |= e.bytes[6];
    }
  }
  return signature;
}

constexpr uint32_t kRefreshStride = 4;

// A program or verify frame of the MCU's boot loader: an IIC write of 137 bytes to 0xE2.
bool IsMcuBlockFrame(const Exchange& e) {
  return e.kind == ExchangeKind::kSetOutput && e.report_id == devsim::BridgeReportShape{}.iic_id &&
         e.bytes.size() > 5 && e.bytes[2] == 6 && e.bytes[4] == 137 &&
         e.bytes[5] == firmware::MCU_REG_BOOT_COMMAND;
}

// REPORT_FLASH_GET_ID: a get whose requested length carries sub-command 4.
bool IsGetId(const Exchange& e) {
  return e.kind == ExchangeKind::kGetInput &&
         e.report_id == devsim::BridgeReportShape{}.command_id && (e.requested_length >> 8) == 4;
}

// REPORT_FLASH_ACCESS_MODE for the block that holds the USB string.
bool OpensStringWindow(const Exchange& e) {
  return e.kind == ExchangeKind::kSetOutput &&
         e.report_id == devsim::BridgeReportShape{}.command_id && e.bytes.size() > 7 &&
         e.bytes[2] == 3 && e.bytes[4] == 0x00 && e.bytes[5] == 0x00 && e.bytes[6] == 0x52 &&
         e.bytes[7] == 0x00;
}

// The exchanges to fault. Repeated work is sampled: where a pattern of 1 to 6 signatures
// repeats three times or more, the first and the last repetition and every stride-th one are
// taken (the shape's strides for runs of flash data reports and for the rest). The refresh is
// sampled as the shape says: its first and last exchange and every kRefreshStride-th, or all
// of it from its first reading of the string's block on, or all of it; so is the MCU update
// before the hand-over. Everything else is faulted in turn. Only gets can be answered with
// corrupted data.
std::vector<uint64_t> ExchangesToFault(const std::vector<Exchange>& trace, const Shape& shape,
                                       uint64_t refresh_exchanges, Fault fault) {
  const size_t n = trace.size();
  std::vector<uint64_t> signature(n);
  for (size_t i = 0; i < n; ++i) signature[i] = Signature(trace[i]);
  std::vector<bool> take(n, true);
  for (size_t i = 0; i < n;) {
    size_t period = 0, repeats = 0;
    for (size_t p = 1; p <= 6 && period == 0; ++p) {
      size_t k = 1;
      while (i + (k + 1) * p <= n &&
             std::equal(signature.begin() + static_cast<std::ptrdiff_t>(i),
                        signature.begin() + static_cast<std::ptrdiff_t>(i + p),
                        signature.begin() + static_cast<std::ptrdiff_t>(i + k * p))) {
        ++k;
      }
      if (k >= 3) period = p, repeats = k;
    }
    if (period == 0) {
      ++i;
      continue;
    }
    const size_t stride = IsFlashData(trace[i]) ? shape.data_stride : shape.run_stride;
    for (size_t r = 0; r < repeats; ++r) {
      const bool kept = r == 0 || r + 1 == repeats || r % stride == 0;
      for (size_t j = 0; j < period; ++j) take[i + r * period + j] = kept;
    }
    i += repeats * period;
  }
  size_t whole_from = shape.refresh == RefreshFaults::kWhole ? 0 : refresh_exchanges;
  if (shape.refresh == RefreshFaults::kStringReadWhole) {
    for (size_t i = 0; i < refresh_exchanges; ++i) {
      if (OpensStringWindow(trace[i])) {
        whole_from = i;
        break;
      }
    }
  }
  size_t hand_over = refresh_exchanges;
  size_t usb_start = n;
  if (shape.hand_over) {
    for (size_t i = 0; i < n; ++i) {
      if (IsMcuBlockFrame(trace[i])) hand_over = i;
    }
    for (size_t i = hand_over; i < n && usb_start == n; ++i) {
      if (IsGetId(trace[i])) usb_start = i;
    }
  }
  std::vector<uint64_t> chosen;
  for (size_t i = 0; i < n; ++i) {
    if (fault == Fault::kCorrupted && trace[i].kind != ExchangeKind::kGetInput) continue;
    if (i < whole_from) take[i] = i == 0 || i + 1 == refresh_exchanges || i % kRefreshStride == 0;
    if (i >= refresh_exchanges && i < hand_over)
      take[i] = i == refresh_exchanges || i + 1 == hand_over;
    if (i > usb_start) take[i] = take[i] && ((i - usb_start) % 4 == 0 || i + 1 == n);
    if (take[i]) chosen.push_back(i + 1);
  }
  return chosen;
}

class UpdateFaultSweep : public ::testing::TestWithParam<std::tuple<Shape, Fault>> {
 protected:
  void SetUp() override {
    shape_ = std::get<0>(GetParam());
    // In memory where the system has such a folder: the dump closes its file with fsync.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    dir_ = base / ("update-fault-sweep-" + std::to_string(::getpid()) + "-" + shape_.name + "-" +
                   FaultName(std::get<1>(GetParam())));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    // The device holds content everywhere, so that a write that lands where it should not
    // shows, and a string of its own.
    devsim::SyntheticFlashOptions device;
    device.seed = 3;
    device.data_filled = true;
    device.usb_string = "DEVICE-OWN-1";
    device_flash_ = devsim::MakeSyntheticFlashImage(device);
    flash_ = std::make_shared<devsim::SimFlash>(kFlashCount - 3u, device_flash_);
    if (shape_.usb) {
      devsim::SyntheticFlashOptions usb;
      usb.size = shape_.usb_size;
      usb.header_len = 0x200;
      usb.boot_size = 0x100;
      usb.seed = 7;
      usb.data_filled = true;
      usb.version = "1.0.9.0";
      usb.usb_string = "IMAGE-STRING";
      usb_image_ = devsim::MakeSyntheticFlashImage(usb);
      ASSERT_TRUE(devsim::WriteImageFile((dir_ / "fw.hex").string(), usb_image_));
    }
    if (shape_.mcu) {
      devsim::SyntheticMcuOptions mcu;
      mcu.size = kMcuImageSize;
      mcu.seed = 9;
      mcu.major = 0x09;
      mcu_image_ = devsim::MakeSyntheticMcuImage(mcu);
      ASSERT_TRUE(devsim::WriteImageFile((dir_ / "mcu.bin").string(), mcu_image_));
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The update (refresh, then the Update command) or the dump, with `plan` on the wire from
  // its first exchange on. `trace`, when given, receives every exchange. `left`, when given,
  // is the run before, on whose device (its flash, its MCU, the copies kept in the state
  // folder) this one runs after a re-plug; else the device is as it was at the start.
  Observed Run(const devsim::FaultPlan& plan, const Budget& budget,
               std::vector<Exchange>* trace = nullptr, const Observed* left = nullptr) {
    std::filesystem::remove(dir_ / "dump.img");
    if (left == nullptr) {
      std::filesystem::remove_all(dir_ / "state");
      flash_->Reset(device_flash_);
    }
    Session session(dir_, shape_, flash_);
    if (left != nullptr) {
      if (left->mcu_holds_application) {
        session.machine.mcu->SetApplication(left->mcu_application);
      } else {
        session.machine.mcu->EraseApplication();
      }
      session.machine.mcu->Restart();
    }
    updater_settings::LoadSettings(session.ctx.settings, dir_);
    session.machine.trace->SetRecording(trace != nullptr);
    // A run that uses more exchanges than its budget loses the device there and counts as hung.
    devsim::FaultPlan bounded = plan;
    if (budget.exchanges != 0 &&
        (bounded.disconnect_at == 0 || bounded.disconnect_at > budget.exchanges)) {
      bounded.disconnect_at = budget.exchanges;
    }
    session.machine.faults->SetPlan(bounded);
    if (budget.virtual_ms != 0) session.clock.Limit(budget.virtual_ms, *session.machine.faults);
    Observed seen;
    seen.started = shape_.dump ? StartDump(session) : StartUpdate(session, seen);
    session.ctx.worker.Join();
    seen.ended =
        !session.clock.Over() &&
        (budget.exchanges == 0 || session.machine.faults->ExchangeCount() < budget.exchanges);
    seen.outcome = session.ctx.outcome.load();
    const auto& lines = session.view.message_lines;
    const auto& boxes = session.view.progress.messages;
    seen.claims_success = seen.outcome == UpdateOutcome::kPassed ||
                          seen.outcome == UpdateOutcome::kDumpPassed ||
                          std::find(lines.begin(), lines.end(), kPassLine) != lines.end() ||
                          std::any_of(boxes.begin(), boxes.end(),
                                      [](const auto& box) { return box.text == kDumpFinished; });
    seen.failure = updater_texts::FailureText(session.ctx.failure);
    seen.mcu_application = session.machine.mcu->Application();
    seen.mcu_holds_application = session.machine.mcu->HoldsApplication();
    seen.iic_control = session.machine.bridge->Register(firmware::kBridgeIicControl);
    if (shape_.dump) seen.dump_file = ReadWhole(dir_ / "dump.img");
    const std::vector<uint8_t> copy = ReadWhole(dir_ / "state" / "usb-strings.txt");
    seen.string_copy.assign(copy.begin(), copy.end());
    seen.exchanges = session.machine.faults->ExchangeCount();
    seen.elapsed_ms = session.clock.NowMs();
    if (trace != nullptr) *trace = session.machine.trace->Exchanges();
    return seen;
  }

  static bool StartUpdate(Session& session, Observed& seen) {
    const firmware::RefreshResult refreshed =
        firmware::Refresh(session.ctx, session.machine.hid, session.machine.usb);
    seen.refresh_exchanges = session.machine.faults->ExchangeCount();
    seen.offered = refreshed.update_enabled;
    return refreshed.outcome == firmware::RefreshOutcome::kDeviceReady &&
           firmware::RunUpdateCommand(session.ctx);
  }

  // As burnbox-cli's dump: open the bridge, "Get ID", the dump file, then "Dump".
  bool StartDump(Session& session) {
    firmware::UpdaterContext& ctx = session.ctx;
    ctx.discovery.wanted_vendor_id = testing_support::kUpdaterVid;
    ctx.discovery.wanted_product_id = testing_support::kUpdaterPid;
    if (!bridge::OpenBridge(ctx.device, ctx.discovery, session.machine.hid)) return false;
    bridge::GetFlashId(ctx.device, ctx.flash, session.view);
    if (firmware::OpenFirmwareFile(ctx.file, (dir_ / "dump.img").string(), false, &session.debug) !=
        0)
      return false;
    return firmware::DumpFlash(ctx);
  }

  bool McuHoldsImage(const std::vector<uint8_t>& app) const {
    const size_t padded = (mcu_image_.size() + firmware::kMcuBlockSize - 1) /
                          firmware::kMcuBlockSize * firmware::kMcuBlockSize;
    return app.size() >= padded && std::equal(mcu_image_.begin(), mcu_image_.end(), app.begin()) &&
           std::all_of(app.begin() + static_cast<std::ptrdiff_t>(mcu_image_.size()),
                       app.begin() + static_cast<std::ptrdiff_t>(padded),
                       [](uint8_t b) { return b == 0xFF; });
  }

  // True when the flash equals `expected` over [start, start + length), the USB string record
  // and (for the firmware area) the firmware flag byte aside.
  bool Holds(const std::vector<uint8_t>& expected, uint32_t start, uint32_t length) const {
    for (uint32_t at = start; at < start + length;) {
      uint32_t end = start + length;
      if (at < kStringRecord && end > kStringRecord) end = kStringRecord;
      if (shape_.firmware && at < kFlagByte && end > kFlagByte) end = kFlagByte;
      if (!flash_->Holds(at, std::span<const uint8_t>(expected).subspan(at, end - at)))
        return false;
      at = end;
      if (at == kStringRecord) at += kStringRecordLength;
      if (shape_.firmware && at == kFlagByte) at += 1;
    }
    return true;
  }

  // The properties every run must keep, whatever went wrong.
  void ExpectSound(const Observed& seen, Fault fault) const {
    EXPECT_TRUE(seen.ended) << "the worker did not end within its budget";
    const std::vector<uint8_t> string_before(
        device_flash_.begin() + kStringRecord,
        device_flash_.begin() + kStringRecord + kStringRecordLength);
    const std::vector<uint8_t> string_now = flash_->Read(kStringRecord, kStringRecordLength);
    if (seen.claims_success) {
      for (const Range& range : shape_.written) {
        EXPECT_TRUE(Holds(usb_image_, range.start, range.length))
            << "success claimed, but the flash does not hold the image at " << range.start;
      }
      if (shape_.firmware) {
        EXPECT_EQ(flash_->Read(kFlagByte, 1)[0], 1)
            << "success claimed, but the firmware flag is not set";
      }
      if (shape_.mcu) {
        EXPECT_TRUE(McuHoldsImage(seen.mcu_application)) << "success claimed, but not in the MCU";
      }
      if (shape_.dump) {
        EXPECT_TRUE(seen.dump_file.size() == 0x40000 && flash_->Holds(0, seen.dump_file))
            << "success claimed, but the dump file is not the flash";
      }
    }
    // What the update did not choose to write is as it was (the flag byte aside).
    std::vector<Range> kept;
    uint32_t at = 0;
    std::vector<Range> written = shape_.written;
    std::sort(written.begin(), written.end(),
              [](const Range& a, const Range& b) { return a.start < b.start; });
    for (const Range& range : written) {
      kept.push_back({at, range.start - at});
      at = range.start + range.length;
    }
    kept.push_back({at, static_cast<uint32_t>(device_flash_.size()) - at});
    for (const Range& range : kept) {
      EXPECT_TRUE(Holds(device_flash_, range.start, range.length))
          << "the device's data changed at " << range.start << " (length " << range.length << ")";
    }
    // The device's USB string stays; only a device that went away may be left without it, and
    // then the user is told where the copy is.
    if (string_now != string_before) {
      EXPECT_EQ(fault, Fault::kDisconnected) << "the device's USB string was lost";
      EXPECT_FALSE(seen.claims_success);
      EXPECT_NE(seen.failure.find("a copy is kept in"), std::string::npos) << seen.failure;
      EXPECT_EQ(seen.string_copy.find("DEVICE-OWN-1\t1a 03 44 00 45 00 56 00"), 0u)
          << seen.string_copy;
    }
    if (shape_.mcu && seen.started && fault != Fault::kDisconnected) {
      EXPECT_EQ(seen.iic_control, firmware::kBridgeIicRelease)
          << "the bridge's IIC idle state was not released";
    }
  }

  // A clean run: it must pass, and its exchanges set the sweep's range.
  Observed CleanRun(std::vector<Exchange>& trace) {
    Observed clean = Run({}, {}, &trace);
    EXPECT_TRUE(clean.ended);
    if (!shape_.dump) {
      EXPECT_TRUE(clean.offered) << "the refresh must offer the update it is asked for";
    }
    EXPECT_TRUE(clean.claims_success)
        << clean.failure << " outcome " << static_cast<int>(clean.outcome);
    ExpectSound(clean, Fault::kRefused);
    return clean;
  }

  // After a failed update the user runs it again, with nothing going wrong this time, on the
  // device as the failure left it: the update must be offered and must pass, whatever the
  // failure left half-written.
  void ExpectRecovery(const Observed& failed, const Budget& budget) {
    if (shape_.dump || failed.claims_success) return;
    const Observed again = Run({}, budget, nullptr, &failed);
    EXPECT_TRUE(again.offered) << "the update is not offered again after the failure";
    EXPECT_TRUE(again.claims_success) << "the update run again did not pass: " << again.failure;
    for (const Range& range : shape_.written) {
      EXPECT_TRUE(Holds(usb_image_, range.start, range.length))
          << "the update run again left the flash without the image at " << range.start;
    }
    if (shape_.mcu) {
      EXPECT_TRUE(McuHoldsImage(again.mcu_application)) << "run again, but not in the MCU";
    }
    EXPECT_TRUE(flash_->Holds(
        kStringRecord,
        std::span<const uint8_t>(device_flash_).subspan(kStringRecord, kStringRecordLength)))
        << "the update run again did not give the device its own USB string back";
  }

  static Budget BudgetFor(const Observed& clean) {
    return {clean.elapsed_ms + 60'000, clean.exchanges * 3 + 1000};
  }

  Shape shape_;
  std::filesystem::path dir_;
  std::vector<uint8_t> device_flash_;
  std::shared_ptr<devsim::SimFlash> flash_;
  std::vector<uint8_t> usb_image_;
  std::vector<uint8_t> mcu_image_;
};

devsim::FaultPlan PlanFor(Fault fault, uint64_t exchange) {
  devsim::FaultPlan plan;
  switch (fault) {
    case Fault::kRefused:
      plan.fail_at = exchange;
      break;
    case Fault::kDropped:
      plan.drop_at = exchange;
      break;
    case Fault::kCorrupted:
      plan.corrupt_at = exchange;
      break;
    case Fault::kDisconnected:
      plan.disconnect_at = exchange;
      break;
  }
  return plan;
}

TEST_P(UpdateFaultSweep, NoFalseSuccessAndNothingLost) {
  const Fault fault = std::get<1>(GetParam());
  std::vector<Exchange> trace;
  const Observed clean = CleanRun(trace);
  ASSERT_EQ(trace.size(), clean.exchanges);
  const std::vector<uint64_t> chosen =
      ExchangesToFault(trace, shape_, clean.refresh_exchanges, fault);
  ASSERT_FALSE(chosen.empty());
  for (uint64_t exchange : chosen) {
    SCOPED_TRACE(std::string(FaultName(fault)) + " at " + std::to_string(exchange) + ": " +
                 devsim::FormatExchange(trace[exchange - 1]).substr(0, 64));
    const Observed seen = Run(PlanFor(fault, exchange), BudgetFor(clean));
    ExpectSound(seen, fault);
    ExpectRecovery(seen, BudgetFor(clean));
    if (::testing::Test::HasFailure()) break;  // one broken run tells enough
  }
  RecordProperty("runs", static_cast<int>(chosen.size()));
  std::printf("%s %s: %zu of %zu exchanges faulted\n", shape_.name, FaultName(fault), chosen.size(),
              trace.size());
}

INSTANTIATE_TEST_SUITE_P(Shapes, UpdateFaultSweep,
                         ::testing::Combine(::testing::ValuesIn(Shapes()),
                                            ::testing::Values(Fault::kRefused, Fault::kDropped,
                                                              Fault::kCorrupted,
                                                              Fault::kDisconnected)),
                         [](const ::testing::TestParamInfo<std::tuple<Shape, Fault>>& row) {
                           return std::string(std::get<0>(row.param).name) + "_" +
                                  FaultName(std::get<1>(row.param));
                         });

}  // namespace
