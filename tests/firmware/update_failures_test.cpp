// Updates and dumps that go wrong on the wire or on the files: the updater says so, names the
// cause, and never loses what the device held.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bridge/flash_id.h"
#include "firmware/dump_worker.h"
#include "firmware/firmware_file.h"
#include "firmware/mcu_registers.h"
#include "firmware/mcu_update.h"
#include "firmware/preserved_string.h"
#include "tests/support/updater_fixture.h"

namespace {

using devsim::Exchange;
using devsim::ExchangeKind;
using firmware::UpdateOutcome;
using testing_support::UpdaterFixture;
using updater_texts::ProblemsText;

constexpr uint32_t kStringBlock = 0x520000;
constexpr uint32_t kStringRecord = 0x520180;
constexpr uint8_t kCommandId = 2;
constexpr uint8_t kIicId = 3;
constexpr uint8_t kFlashId = 1;

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// REPORT_FLASH_ACCESS_MODE with this mode and address.
std::function<bool(const Exchange&)> WindowAt(uint8_t mode, uint32_t address) {
  return [=](const Exchange& e) {
    return e.kind == ExchangeKind::kSetOutput && e.report_id == kCommandId && e.bytes.size() > 7 &&
           e.bytes[2] == 3 && e.bytes[3] == mode && Le32(e.bytes, 4) == address;
  };
}

bool FlashDataWrite(const Exchange& e) {
  return e.kind == ExchangeKind::kSetOutput && e.report_id == kFlashId;
}

// An IIC write to the MCU whose first data byte is `reg`.
std::function<bool(const Exchange&)> McuWrite(uint8_t reg) {
  return [=](const Exchange& e) {
    return e.kind == ExchangeKind::kSetOutput && e.report_id == kIicId && e.bytes.size() > 5 &&
           e.bytes[2] == 6 && e.bytes[5] == reg;
  };
}

// The reply of an IIC read of MCU register `reg`: the get that follows the read request.
std::function<bool(const Exchange&, const Exchange&)> McuReadReply(uint8_t reg) {
  return [=](const Exchange& request, const Exchange& reply) {
    return request.kind == ExchangeKind::kSetOutput && request.report_id == kIicId &&
           request.bytes.size() > 5 && request.bytes[2] == 7 && request.bytes[5] == reg &&
           reply.kind == ExchangeKind::kGetInput;
  };
}

class UpdateFailuresTest : public UpdaterFixture {
 protected:
  // The wire of a clean refresh and update, on a device set up like the fixture's, to find an
  // exchange by what it carries; `prepare` sets the context up after the refresh.
  std::vector<Exchange> CleanTrace(const std::function<void(firmware::UpdaterContext&)>& prepare) {
    platform::VirtualClock dry_clock;
    platform::RecordingDebugSink dry_debug;
    updater_settings::Settings dry_settings = ctx.settings;
    testing_support::RecordingUpdaterView dry_view(dry_settings);
    devsim::SimMachine dry(testing_support::kUpdaterVid, testing_support::kUpdaterPid,
                           MachineOptions(dry_clock));
    firmware::UpdaterContext dry_ctx(dry_clock, dry_debug, dry_view, dry_settings);
    dry_ctx.directory = ctx.directory;
    dry_ctx.state_directory = (dir / "dry-state").string();
    EXPECT_EQ(firmware::Refresh(dry_ctx, dry.hid, dry.usb).outcome,
              firmware::RefreshOutcome::kDeviceReady);
    prepare(dry_ctx);
    if (firmware::RunUpdateCommand(dry_ctx)) dry_ctx.worker.Join();
    EXPECT_EQ(dry_ctx.outcome.load(), UpdateOutcome::kPassed);
    return dry.trace->Exchanges();
  }

  // The number (from 1) of the `nth` exchange that `match` picks, after the first exchange
  // that `after` picks (or from the start).
  static uint64_t Find(const std::vector<Exchange>& trace,
                       const std::function<bool(const Exchange&)>& match, int nth = 1,
                       const std::function<bool(const Exchange&)>& after = nullptr) {
    bool started = after == nullptr;
    for (size_t i = 0; i < trace.size(); ++i) {
      if (!started) {
        started = after(trace[i]);
        continue;
      }
      if (match(trace[i]) && --nth == 0) return i + 1;
    }
    ADD_FAILURE() << "no such exchange";
    return 0;
  }
  static uint64_t FindPair(const std::vector<Exchange>& trace,
                           const std::function<bool(const Exchange&, const Exchange&)>& match,
                           int nth = 1) {
    for (size_t i = 0; i + 1 < trace.size(); ++i) {
      if (match(trace[i], trace[i + 1]) && --nth == 0) return i + 2;
    }
    ADD_FAILURE() << "no such exchange";
    return 0;
  }

  // Refresh, `prepare`, then the Update command with `plan` on the wire from the refresh on.
  UpdateOutcome UpdateWith(const devsim::FaultPlan& plan,
                           const std::function<void(firmware::UpdaterContext&)>& prepare) {
    machine.faults->SetPlan(plan);
    EXPECT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
    prepare(ctx);
    if (firmware::RunUpdateCommand(ctx)) ctx.worker.Join();
    return ctx.outcome.load();
  }

  std::vector<uint8_t> StringRecordNow() const { return machine.flash->Read(kStringRecord, 26); }
  std::string LastBox() const {
    return view.progress.messages.empty() ? "" : view.progress.messages.back().text;
  }
};

void DataAreas(firmware::UpdaterContext& c) {
  c.areas = updater_settings::BurnAreaFor(1);
  c.areas.firmware = false;
  c.areas.private_data = c.areas.customized_data = true;
}

void EntireFlash(firmware::UpdaterContext& c) {
  c.areas = updater_settings::BurnAreaFor(0);
}

// A report the device refuses, or one that never reaches it, during the data-area pass fails
// the update: the areas are read back and compared.
TEST_F(UpdateFailuresTest, ARefusedOrLostReportOfTheDataAreasFailsTheUpdate) {
  WriteUsbImage({.seed = 5, .data_filled = true});
  const auto trace = CleanTrace(DataAreas);
  const uint64_t private_report = Find(trace, FlashDataWrite, 2, WindowAt(3, 0x4F0000));
  const uint64_t customized_report = Find(trace, FlashDataWrite, 100, WindowAt(3, 0x500000));
  struct Case {
    const char* name;
    devsim::FaultPlan plan;
    platform::ErrorCause cause;
  };
  for (const Case& c : {Case{"private area report refused",
                             {.fail_at = private_report},
                             platform::ErrorCause::kRefused},
                        Case{"customized area report lost",
                             {.drop_at = customized_report},
                             platform::ErrorCause::kInvalidAnswer}}) {
    SCOPED_TRACE(c.name);
    view.progress.messages.clear();
    EXPECT_EQ(UpdateWith(c.plan, DataAreas), UpdateOutcome::kUsbFailed);
    EXPECT_EQ(view.LastMessageLine(), "The firmware update of USB is failed.");
    EXPECT_EQ(ctx.failure.cause, c.cause);
    EXPECT_EQ(LastBox(), updater_texts::FailureText(ctx.failure));
    EXPECT_EQ(StringRecordNow(), std::vector<uint8_t>(usb_image.begin() + kStringRecord,
                                                      usb_image.begin() + kStringRecord + 26))
        << "the device's string (the same as the image's here) is still there";
    machine.flash->Store(0, devsim::MakeSyntheticFlashImage({}));
  }
}

// The string restore after "Entire Flash": a window command of the restore that the device
// lost must not make it write back another block, and one it refused must not leave the
// image's string in place of the device's.
TEST_F(UpdateFailuresTest, TheStringRestoreSurvivesALostOrRefusedWindowCommand) {
  devsim::SyntheticFlashOptions usb;
  usb.usb_string = "NEW-STRING-1";
  usb.seed = 5;
  usb.data_filled = true;
  WriteUsbImage(usb);
  const std::vector<uint8_t> device_string = StringRecordNow();
  const auto trace = CleanTrace(EntireFlash);
  // The first window of the restore: the first one at the string block after the write pass.
  const uint64_t restore_window_after_compare =
      Find(trace, WindowAt(3, kStringBlock), 1, WindowAt(1, 0));
  std::vector<uint8_t> expected = usb_image;
  std::copy(device_string.begin(), device_string.end(), expected.begin() + kStringRecord);
  for (const devsim::FaultPlan& plan :
       {devsim::FaultPlan{.drop_at = restore_window_after_compare},
        devsim::FaultPlan{.fail_at = restore_window_after_compare}}) {
    SCOPED_TRACE(plan.drop_at != 0 ? "lost" : "refused");
    machine.flash->Store(0, devsim::MakeSyntheticFlashImage({}));
    EXPECT_EQ(UpdateWith(plan, EntireFlash), UpdateOutcome::kPassed)
        << updater_texts::FailureText(ctx.failure);
    EXPECT_EQ(StringRecordNow(), device_string);
    EXPECT_TRUE(machine.flash->Contents() == expected)
        << "the whole flash holds the image and the device's string";
  }
}

// When the string cannot be put back, the update fails and says where the copy is.
TEST_F(UpdateFailuresTest, AStringThatCannotBeRestoredFailsTheUpdateAndNamesTheCopy) {
  devsim::SyntheticFlashOptions usb;
  usb.usb_string = "NEW-STRING-1";
  WriteUsbImage(usb);
  const auto trace = CleanTrace(EntireFlash);
  const uint64_t restore = Find(trace, WindowAt(3, kStringBlock), 1, WindowAt(1, 0));
  EXPECT_EQ(UpdateWith({.disconnect_at = restore}, EntireFlash), UpdateOutcome::kUsbFailed);
  const std::string copy = (dir / "state" / "usb-strings.txt").string();
  EXPECT_EQ(updater_texts::FailureText(ctx.failure),
            "The device was disconnected during the update; reconnect it and run the update again. "
            "The device's USB string (HDMI-CAPTURE) could not be checked or restored on the "
            "device; a copy is "
            "kept in " +
                copy + ".");
  EXPECT_EQ(LastBox(), updater_texts::FailureText(ctx.failure));
  EXPECT_EQ(view.LastMessageLine(), "The firmware update of USB is failed.");
  std::ifstream in(copy);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line,
            "HDMI-CAPTURE\t1a 03 48 00 44 00 4d 00 49 00 2d 00 43 00 41 00 50 00 54 00 55 00 52 00 "
            "45 00");
}

// An update that would overwrite the string, when no copy of it can be kept, does not start.
TEST_F(UpdateFailuresTest, NoCopyOfTheStringMeansNoUpdateOverIt) {
  WriteUsbImage({});
  ctx.state_directory = (dir / "not-a-folder").string();
  std::ofstream(ctx.state_directory) << "a file in the folder's place";
  const std::vector<uint8_t> before = machine.flash->Contents();
  EXPECT_EQ(UpdateWith({}, EntireFlash), UpdateOutcome::kNotStarted);
  EXPECT_NE(LastBox().find("A copy of the device's USB string could not be kept"),
            std::string::npos)
      << LastBox();
  EXPECT_EQ(LastBox(), "A copy of the device's USB string could not be kept (" +
                           ctx.state_directory +
                           ": Not a directory), and the update would overwrite it, so the update "
                           "was not started.");
  EXPECT_TRUE(debug.Contains("Could not keep a copy of the USB string: " + ctx.state_directory +
                             ": Not a directory\n"));
  EXPECT_TRUE(machine.flash->Contents() == before);
  // The firmware area alone does not reach the string: that update goes ahead.
  EXPECT_EQ(
      UpdateWith({},
                 [](firmware::UpdaterContext& c) { c.areas = updater_settings::BurnAreaFor(1); }),
      UpdateOutcome::kPassed);
}

// An image padded past 4 GiB is refused, not written as its size's low 32 bits.
TEST_F(UpdateFailuresTest, AnImageLargerThanAnyFlashIsRefused) {
  WriteUsbImage({});
  ASSERT_EQ(::truncate((dir / "fw.hex").c_str(), (off_t{1} << 32) + 0x800000), 0);  // sparse
  const std::vector<uint8_t> before = machine.flash->Contents();
  const firmware::RefreshResult refreshed = Refresh();
  EXPECT_FALSE(refreshed.update_enabled);
  EXPECT_EQ(
      ProblemsText(refreshed.problems),
      "The firmware image fw.hex is larger than any flash the updater knows, so it is not read.");
  EXPECT_EQ(view.LastMessageLine(), ProblemsText(refreshed.problems));
  if (firmware::RunUpdateCommand(ctx)) ctx.worker.Join();
  EXPECT_NE(ctx.outcome.load(), UpdateOutcome::kPassed);
  EXPECT_EQ(LastBox(), ProblemsText(refreshed.problems));
  EXPECT_TRUE(machine.flash->Contents() == before);
}

// A dump of a flash whose size is not known reads nothing and says so, instead of "finished".
TEST_F(UpdateFailuresTest, ADumpOfAnUnknownChipIsRefused) {
  for (uint16_t chip :
       {uint16_t{44}, uint16_t{1}}) {  // past the table; a row that sets no geometry
    SCOPED_TRACE(chip);
    machine.flash->SetChipIndex(chip);
    ctx.flash = bridge::FlashState{};
    ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
    const std::string path = (dir / "dump.img").string();
    ASSERT_EQ(firmware::OpenFirmwareFile(ctx.file, path, false, &debug), 0);
    ASSERT_TRUE(bridge::GetFlashId(ctx.device, ctx.flash, view));
    view.progress.messages.clear();
    if (firmware::DumpFlash(ctx)) ctx.worker.Join();
    EXPECT_NE(ctx.outcome.load(), UpdateOutcome::kDumpPassed);
    ASSERT_FALSE(view.progress.messages.empty());
    EXPECT_NE(LastBox().find("is not one the updater knows"), std::string::npos) << LastBox();
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    firmware::ReleaseFirmwareFile(ctx.file);
  }
}

// A dump answered with a corrupted chunk does not pass for a copy of the flash.
TEST_F(UpdateFailuresTest, ADumpThatReadsBackDifferentlyFails) {
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  const std::string path = (dir / "dump.bin").string();
  ASSERT_EQ(firmware::OpenFirmwareFile(ctx.file, path, false, &debug), 0);
  ASSERT_TRUE(bridge::GetFlashId(ctx.device, ctx.flash, view));
  machine.faults->SetPlan({.corrupt_at = 10});  // window (2), then the eighth chunk
  ASSERT_TRUE(firmware::DumpFlash(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kDumpFailed);
  EXPECT_EQ(LastBox(),
            "The device did not read back what was expected during the dump; dump the flash again. "
            "The dump file " +
                path + " does not hold a reliable copy of the flash.");
}

// A refresh without a list of HID devices changes nothing: the device stays open and usable.
TEST_F(UpdateFailuresTest, ARefreshWithoutAListLeavesTheOpenDeviceAsItWas) {
  WriteUsbImage({.version = "1.0.3.0"});
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  ASSERT_TRUE(view.Enabled(firmware::Command::kUpdate));
  machine.hid.SetEnumerationFails(true);
  EXPECT_EQ(Refresh().outcome, firmware::RefreshOutcome::kListFailed);
  EXPECT_TRUE(ctx.device_present);
  EXPECT_TRUE(view.Enabled(firmware::Command::kUpdate));
  EXPECT_TRUE(ctx.device.record.IsOpen());
  EXPECT_TRUE(ctx.device.staging.Ready());
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kPassed);
}

// A boot request the bridge refused, or a boot loader version that could not be read, fails
// the boot loader entry.
TEST_F(UpdateFailuresTest, BootLoaderEntryFailsOnARefusedRequestOrAnUnreadVersion) {
  WriteMcuImage({.major = 9});
  const auto trace = CleanTrace([](firmware::UpdaterContext&) {});
  const uint64_t boot_request = Find(trace, McuWrite(firmware::MCU_REG_BOOT_REQUEST));
  const uint64_t version_reply = FindPair(trace, McuReadReply(firmware::MCU_REG_BOOT_VERSION));
  for (uint64_t exchange : {boot_request, version_reply}) {
    SCOPED_TRACE(exchange);
    debug.Clear();
    machine.mcu->Restart();
    EXPECT_EQ(UpdateWith({.fail_at = exchange}, [](firmware::UpdaterContext&) {}),
              UpdateOutcome::kMcuFailed);
    EXPECT_TRUE(debug.Contains("Enter Boot Mode Fail!\n"));
    EXPECT_EQ(machine.mcu->FrameCount('e'), 0);
    EXPECT_EQ(machine.bridge->Register(firmware::kBridgeIicControl), firmware::kBridgeIicRelease);
    EXPECT_EQ(
        LastBox(),
        "The device refused a request during the update; reconnect it and run the update again.");
  }
}

// The causes the user reads, from the platform layer up.
TEST_F(UpdateFailuresTest, TheCauseOfAFailedUpdateIsTold) {
  WriteUsbImage({.seed = 5, .data_filled = true});
  const auto trace = CleanTrace(EntireFlash);
  const uint64_t report = Find(trace, FlashDataWrite, 20, WindowAt(1, 0));
  struct Case {
    devsim::FaultPlan plan;
    const char* text;
  };
  for (const Case& c : {Case{{.disconnect_at = report},
                             "The device was disconnected during the update; reconnect it and run "
                             "the update again."},
                        Case{{.timeout_at = report},
                             "The device stopped answering during the update; reconnect it and run "
                             "the update again."},
                        Case{{.fail_at = report},
                             "The device refused a request during the update; reconnect it and run "
                             "the update again."},
                        Case{{.drop_at = report},
                             "The device did not read back what was expected during the update; "
                             "run the update again."}}) {
    SCOPED_TRACE(c.text);
    machine.flash->Store(0, devsim::MakeSyntheticFlashImage({}));
    EXPECT_EQ(UpdateWith(c.plan, EntireFlash), UpdateOutcome::kUsbFailed);
    EXPECT_EQ(updater_texts::FailureText(ctx.failure).substr(0, std::string(c.text).size()),
              c.text);
    EXPECT_EQ(LastBox(), updater_texts::FailureText(ctx.failure));
  }
}

// setting.cfg that is there but cannot be read stops the update, naming the file; the
// defaults ("Entire Flash") would overwrite the areas it meant to keep.
TEST_F(UpdateFailuresTest, AnUnreadableSettingsFileStopsTheUpdate) {
  WriteUsbImage({.version = "1.0.3.0"});
  const std::filesystem::path file = dir / "setting.cfg";
  const std::vector<uint8_t> before = machine.flash->Contents();
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* what;
  };
  const Case cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(file); }, "is not a regular file"},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
      {"a link to nothing", [&] { std::filesystem::create_symlink(dir / "gone", file); },
       "cannot be read"},
      {"too large",
       [&] { std::ofstream(file) << "USB_Burn_Area=1\n"
                                 << std::string(2u << 20, '#') << "\n"; },
       "is larger than a settings file can be"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(file);
    c.make();
    updater_settings::LoadSettings(ctx.settings, dir);
    ctx.areas = updater_settings::BurnAreaFromSettings(ctx.settings);
    const firmware::RefreshResult refreshed = Refresh();
    EXPECT_FALSE(refreshed.update_enabled);
    const std::string text = ProblemsText(refreshed.problems);
    EXPECT_EQ(text.find(std::string("setting.cfg ") + c.what), 0u) << text;
    EXPECT_NE(text.find("(" + file.string() + ")."), std::string::npos)
        << ProblemsText(refreshed.problems);
    EXPECT_EQ(view.LastMessageLine(), ProblemsText(refreshed.problems));
    if (firmware::RunUpdateCommand(ctx)) {
      ctx.worker.Join();
      ADD_FAILURE() << "the update ran";
    }
    EXPECT_EQ(LastBox(), ProblemsText(refreshed.problems));
    EXPECT_TRUE(machine.flash->Contents() == before);
  }
  std::filesystem::remove_all(file);
  updater_settings::LoadSettings(ctx.settings, dir);
  EXPECT_FALSE(ctx.settings.Unreadable()) << "a missing file means the defaults";
}

// A CRLF setting.cfg whose last line has no line feed still means policy "0": an older image is
// not offered.
TEST_F(UpdateFailuresTest, ACarriageReturnAtTheEndOfSettingsIsALineEnd) {
  WriteUsbImage({.version = "1.0.1.0"});
  WriteSettings("USB_Burn_Area=1\r\nFW_Overwrite=0\r");
  const firmware::RefreshResult refreshed = Refresh();
  EXPECT_TRUE(refreshed.up_to_date);
  EXPECT_FALSE(refreshed.update_enabled);
}

// An image that cannot be used is a failure naming it, not "up to date"; the first image by
// name is taken, and the user is told about the others.
TEST_F(UpdateFailuresTest, ImagesThatCannotBeUsedAreNamed) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* problem;
  };
  const Case cases[] = {
      {"empty", [&] { std::ofstream(dir / "fw.hex"); }, "The firmware image fw.hex is empty."},
      {"too short", [&] { WriteUsbImage({.size = 0x4F0008}); },
       "The firmware image fw.hex is 5177352 bytes long and ends before its version (which lies at "
       "0x4F0000), "
       "so it is not a complete image."},
      {"a pipe", [&] { ASSERT_EQ(::mkfifo((dir / "fw.hex").c_str(), 0600), 0); },
       "The firmware image fw.hex is not a regular file (a pipe or a device), so it is not read."},
      {"short MCU image", [&] { WriteMcuImage({.size = 0x700}); },
       "The firmware image mcu.bin is 1792 bytes long and ends before its version (which lies at "
       "0x800), so it is "
       "not a complete image."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir / "fw.hex");
    std::filesystem::remove(dir / "mcu.bin");
    c.make();
    const firmware::RefreshResult refreshed = Refresh();
    EXPECT_FALSE(refreshed.up_to_date);
    EXPECT_FALSE(refreshed.update_enabled);
    EXPECT_EQ(ProblemsText(refreshed.problems), c.problem);
    EXPECT_EQ(view.LastMessageLine(), c.problem);
  }
  std::filesystem::remove(dir / "mcu.bin");
  WriteUsbImage({.version = "1.0.3.0"}, "b.hex");
  WriteUsbImage({.version = "1.0.4.0"}, "A.hex");
  const firmware::RefreshResult refreshed = Refresh();
  EXPECT_TRUE(refreshed.problems.empty());
  EXPECT_EQ(view.versions.usb_file, "1.0.4.0");
  EXPECT_EQ(LastBox(), "Several *.hex images are in the folder: A.hex is used, b.hex is not.");
  EXPECT_TRUE(
      debug.Contains("Several *.hex images are in the folder: A.hex is used, b.hex is not.\n"));
}

}  // namespace

namespace {

bool FlashDataRead(const Exchange& e) {
  return e.kind == ExchangeKind::kGetInput && e.report_id == kFlashId;
}

// A version read that the wire garbled does not decide: the device's versions are read again
// before the update is refused as up to date, and a device whose versions cannot be read is
// never called up to date.
TEST_F(UpdateFailuresTest, AGarbledVersionReadIsReadAgainBeforeUpToDate) {
  WriteUsbImage({.version = "1.0.2.5"});  // the device's own version: offered
  const std::vector<Exchange> trace = CleanTrace([](firmware::UpdaterContext&) {});
  const uint64_t version_data = Find(trace, FlashDataRead, 1, WindowAt(3, 0x4F0000));
  for (const uint64_t at : {version_data, version_data + 1}) {
    SCOPED_TRACE(at);
    machine.faults->SetPlan({.corrupt_at = at});
    const firmware::RefreshResult refreshed = Refresh();
    EXPECT_FALSE(refreshed.up_to_date) << view.LastMessageLine();
    EXPECT_TRUE(refreshed.update_enabled);
    EXPECT_EQ(view.versions.usb_device, "1.0.2.5");
  }
  // Gone after its first reading: its versions cannot be read again.
  WriteUsbImage({.version = "1.0.0.1"});  // older: only the reading can refuse it
  machine.faults->SetPlan({.disconnect_at = version_data + 1});
  const firmware::RefreshResult refreshed = Refresh();
  EXPECT_FALSE(refreshed.up_to_date);
  EXPECT_FALSE(refreshed.update_enabled);
  EXPECT_NE(ProblemsText(refreshed.problems).find("could not be read reliably"), std::string::npos)
      << view.LastMessageLine();
}

// setting.cfg values the updater does not take stop the update before anything is written, and
// the message names the file, the key, the value and the line; the values it takes still work.
TEST_F(UpdateFailuresTest, ASettingsValueThatIsNoneOfItsValuesStopsTheUpdate) {
  WriteUsbImage({.version = "1.0.0.1"});
  const std::vector<uint8_t> before = machine.flash->Contents();
  const std::string file = (dir / "setting.cfg").string();
  struct Case {
    const char* line;
    bool taken;
  };
  const Case cases[] = {
      {"USB_Burn_Area=firmware", false},  {"USB_Burn_Area=firmwre", false},
      {"USB_Burn_Area=5", false},         {"USB_Burn_Area=-1", false},
      {"USB_Burn_Area=1 ", false},        {"USB_Burn_Area=0x4", true},
      {"USB_Burn_Area=0", true},          {"FW_Overwrite=00", false},
      {"FW_Overwrite=01", false},         {"FW_Overwrite=0x0", false},
      {"FW_Overwrite=false", false},      {"FW_Overwrite=-1", false},
      {"FW_Overwrite=0 ;comment", false}, {"FW_Overwrite= 0", false},
      {"FW_Overwrite=2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteSettings(std::string("msg_update_pass=Done\n") + c.line + "\n");
    const firmware::RefreshResult refreshed = Refresh();
    const std::string text = ProblemsText(refreshed.problems);
    if (c.taken) {
      EXPECT_TRUE(refreshed.problems.empty()) << text;
      continue;
    }
    const std::string line(c.line);
    const std::string key = line.substr(0, line.find('='));
    EXPECT_EQ(text.find("setting.cfg, line 2: " + key + " \"" + line.substr(line.find('=') + 1) +
                        "\" is not one of its values"),
              0u)
        << text;
    EXPECT_NE(text.find("(" + file + ")."), std::string::npos) << text;
    EXPECT_FALSE(refreshed.update_enabled);
    EXPECT_TRUE(ctx.settings.warnings.empty()) << "told once, as a bad value";
    if (firmware::RunUpdateCommand(ctx)) {
      ctx.worker.Join();
      ADD_FAILURE() << "the update ran";
    }
    EXPECT_TRUE(machine.flash->Contents() == before);
  }
}

// An MCU image larger than the MCU's program area is refused with its reason, before anything
// is written.
TEST_F(UpdateFailuresTest, AnMcuImageLargerThanTheMcuIsRefusedWithItsReason) {
  WriteMcuImage({.size = 114689});
  const firmware::RefreshResult refreshed = Refresh();
  EXPECT_FALSE(refreshed.update_enabled);
  EXPECT_EQ(ProblemsText(refreshed.problems),
            "The MCU image mcu.bin is 114689 bytes long, more than the 114688 bytes the MCU holds, "
            "so it is not written.");
}

}  // namespace
