/*
 * Drives complete updates, dumps and refreshes against a simulated device and checks device
 * content, dialog state and messages afterwards. The usual order is: write the image files,
 * Refresh to find the device and read versions, RunUpdateCommand to start the worker, then Join
 * before anything is checked, because the work runs on another thread. An MCU update goes first
 * and hands over to the USB update if it succeeds. Around a USB update the device's own string
 * record is saved and put back, and the firmware area has a flag that is cleared before and set
 * after. Faults are injected between Refresh and the command, so that the device is found normally
 * and fails later.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "bridge/flash_id.h"
#include "firmware/dump_worker.h"
#include "firmware/firmware_file.h"
#include "firmware/preserved_string.h"
#include "firmware/worker_thread.h"
#include "tests/support/updater_fixture.h"

namespace {

using firmware::Command;
using firmware::UpdateOutcome;
using testing_support::UpdaterFixture;

constexpr const char* kPass = "The entire flash has been updated, please re-plug the device.";
constexpr const char* kUsbFail = "The firmware update of USB is failed.";
constexpr const char* kMcuFail = "The firmware update of MCU is failed.";
// The device's own USB string lies 0x180 bytes into the 64 KiB block at 0x520000; putting it back
// therefore means rewriting that whole block.
constexpr uint32_t kStringRecord = 0x520180;

// The lighting data is one leading byte and the same colour five times, 16 bytes in all.
std::vector<uint8_t> Colour(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> bytes = {0x0F};
  for (int i = 0; i < 5; ++i) bytes.insert(bytes.end(), {r, g, b});
  return bytes;
}

// A window counts when mode, address and length all match, so a window over part of the range is
// not included.
int CountWindows(const std::vector<devsim::SimFlashWindow>& windows,
                 devsim::SimFlashWindow wanted) {
  return static_cast<int>(std::count(windows.begin(), windows.end(), wanted));
}

// Frames the MCU received over IIC: writes whose first data byte is `reg`.
std::vector<std::vector<uint8_t>> IicWrites(const devsim::SimMachine& machine, uint8_t reg) {
  std::vector<std::vector<uint8_t>> writes;
  for (const devsim::Exchange& e : machine.trace->Exchanges()) {
    // The size check comes before the access to byte 5. That byte is the first one of the payload,
    // and the payload's length is in byte 4.
    if (e.kind == devsim::ExchangeKind::kSetOutput && e.bytes.size() > 5 && e.bytes[0] == 3 &&
        e.bytes[2] == 6 && e.bytes[5] == reg) {
      // The copy starts with the register byte and ends at the stated length, which drops any
      // padding of the report. Index 0 of a returned frame is thus the register and index 1 the
      // command letter.
      writes.emplace_back(e.bytes.begin() + 5, e.bytes.begin() + 5 + e.bytes[4]);
    }
  }
  return writes;
}

class UpdateEngineTest : public UpdaterFixture {
 protected:
  // Reads the simulated flash directly, so it shows what is stored, independently of the commands
  // under test.
  std::vector<uint8_t> StringRecord() const { return machine.flash->Read(kStringRecord, 26); }
};

TEST_F(UpdateEngineTest, McuThenEntireFlashEndToEnd) {
  devsim::SyntheticFlashOptions usb;
  usb.version = "1.0.3.0";
  usb.usb_string = "NEW-STRING-1";
  WriteUsbImage(usb);
  devsim::SyntheticMcuOptions mcu;
  mcu.major = 0x02;
  mcu.minor = 0x00;
  WriteMcuImage(mcu);
  // Saved before the update because the image brings a different string, and the update must not
  // let that one win.
  const std::vector<uint8_t> string_before = StringRecord();

  const firmware::RefreshResult refreshed = Refresh();
  ASSERT_EQ(refreshed.outcome, firmware::RefreshOutcome::kDeviceReady);
  EXPECT_TRUE(refreshed.update_enabled);
  EXPECT_EQ(view.versions.usb_device, "1.0.2.5");
  EXPECT_EQ(view.versions.usb_file, "1.0.3.0");
  EXPECT_EQ(view.versions.mcu_device, "01.02");
  EXPECT_EQ(view.versions.mcu_file, "02.00");
  EXPECT_EQ(view.title, "burnbox");

  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  // The outcome, the flash and the view are written by the worker, so they may be checked only
  // once it has ended.
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kPassed);

  // The expected flash is the image with 26 bytes replaced by the record saved above.
  std::vector<uint8_t> expected = usb_image;
  std::copy(string_before.begin(), string_before.end(), expected.begin() + kStringRecord);
  EXPECT_TRUE(machine.flash->Contents() == expected)
      << "flash holds the image, with the device's own string";
  const std::vector<uint8_t> app = machine.mcu->Application();
  // The comparison covers the image's length only, as the application area can be larger than the
  // image.
  EXPECT_TRUE(std::equal(mcu_image.begin(), mcu_image.end(), app.begin()));
  EXPECT_TRUE(machine.mcu->InBootLoader()) << "the new application starts only after a re-plug";
  // Stands for the re-plug; the version registers are read after it because the new application
  // has not started before.
  machine.mcu->Restart();
  EXPECT_FALSE(machine.mcu->InBootLoader());
  EXPECT_EQ(machine.mcu->Register(0xA0), 0x02);
  EXPECT_EQ(machine.mcu->Register(0xA1), 0x00);

  EXPECT_EQ(std::count(view.message_lines.begin(), view.message_lines.end(), kPass), 1)
      << "the MCU success hands over without a message of its own";
  const auto windows = machine.flash->Windows();
  // Mode 1 over 8 MiB: two of the three windows belong to the write and one to the compare.
  EXPECT_EQ(CountWindows(windows, {1, 0, 0x800000}), 3)
      << "write (the window opened twice), then compare";
  EXPECT_EQ(CountWindows(windows, {2, 0x70000, 4096}), 0) << "no flag block for the entire flash";
  // This colour is the sign of success; the failing tests below expect plain red at the same
  // address.
  EXPECT_EQ(machine.mcu->Lighting(0x8160), Colour(0xFF, 0x00, 0xA0));
  EXPECT_EQ(machine.mcu->Lighting(0x8021), (std::vector<uint8_t>{0x01, 0x01}));
  EXPECT_EQ(machine.bridge->Register(0x03FF0000), 0x80000001u) << "IIC idle released";
  EXPECT_TRUE(view.Enabled(Command::kExit));
  EXPECT_FALSE(view.Enabled(Command::kUpdate));
  EXPECT_EQ(machine.bridge->RejectedCommands(), 0) << "every report had the protocol's layout";
}

// `written` is the length expected for the given chip. Header and boot part make 0x12000 + 0x800 =
// 0x12800 bytes, which rounds up to 0x13000 with 4 KiB sectors and to 0x20000 with 64 KiB sectors.
struct FirmwareAreaCase {
  uint16_t chip;
  uint32_t written;
};

class FirmwareAreaTest : public UpdateEngineTest,
                         public ::testing::WithParamInterface<FirmwareAreaCase> {};

TEST_P(FirmwareAreaTest, LengthIsHeaderPlusBootRoundedToSectors) {
  WriteUsbImage({});
  machine.flash->SetChipIndex(GetParam().chip);
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // The preset is adjusted field by field so that just the firmware area remains selected.
  ctx.areas = updater_settings::BurnAreaFor(1);
  ctx.areas.private_data = ctx.areas.customized_data = false;
  ctx.areas.firmware = true;
  // The flag starts out set, so the final value 1 alone would prove nothing; the window count
  // below shows that it was cleared and set again.
  machine.flash->Store(0x70000, std::vector<uint8_t>{0x01});
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kPassed);
  const auto windows = machine.flash->Windows();
  EXPECT_EQ(CountWindows(windows, {0, 0x180000, GetParam().written}), 3)
      << "write (twice opened), compare";
  // Each of the two flag changes takes five windows: two reads, two openings for the write and one
  // read back.
  EXPECT_EQ(CountWindows(windows, {2, 0x70000, 4096}), 10)
      << "flag cleared before and set after: each from two reads that agree, written through a "
         "window "
         "opened twice, read back";
  EXPECT_EQ(machine.flash->Read(0x70000, 1)[0], 1);
  char line[80];
  std::snprintf(line, sizeof line, "FlashWrite -- compressed firmware length_1 - 0x%x\n",
                GetParam().written);
  EXPECT_TRUE(debug.Contains(line)) << line;
  EXPECT_TRUE(debug.Contains("FlashWrite -- Header_len - 0x12000\n"));
}

INSTANTIATE_TEST_SUITE_P(Sectors, FirmwareAreaTest,
                         ::testing::Values(FirmwareAreaCase{25, 0x20000},    // 64 KiB sectors
                                           FirmwareAreaCase{32, 0x13000}));  // 4 KiB sectors

// A stop asked for while the MCU is written ends the MCU update and skips the USB one: that is
// not a passed update, and the flash keeps what it held.
TEST_F(UpdateEngineTest, AStopDuringTheMcuUpdateSkipsTheUsbUpdateAndDoesNotPass) {
  devsim::SyntheticFlashOptions usb;
  usb.version = "1.0.3.0";
  WriteUsbImage(usb);
  devsim::SyntheticMcuOptions mcu;
  mcu.major = 0x02;
  WriteMcuImage(mcu);
  const uint32_t erased_before = machine.flash->SectorsErased();
  const auto application_before = machine.mcu->Application();
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // Set before the command starts, which makes the result independent of timing. The request has
  // to survive the start of the command for the USB part to be skipped.
  ctx.stop_requested = true;
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  // The USB update counts as failed although it never began; otherwise a half-done job would look
  // like a passed one.
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kUsbFailed);
  // Shows that the stop took effect after the MCU part, not before it, so the device now has a new
  // application and the old flash content.
  EXPECT_NE(machine.mcu->Application(), application_before) << "the MCU was written";
  EXPECT_EQ(machine.flash->SectorsErased(), erased_before) << "the USB update never began";
  EXPECT_EQ(std::count(view.message_lines.begin(), view.message_lines.end(), kPass), 0);
  EXPECT_TRUE(view.Enabled(firmware::Command::kUpdate)) << "the update can be run again";
}

TEST_F(UpdateEngineTest, DataAreasAreWrittenAndReadBack) {
  devsim::SyntheticFlashOptions usb;
  usb.usb_string = "NEW-STRING-1";
  WriteUsbImage(usb);
  const std::vector<uint8_t> string_before = StringRecord();
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  ctx.areas = updater_settings::BurnAreaFor(1);
  ctx.areas.firmware = false;
  ctx.areas.private_data = ctx.areas.customized_data = true;
  // Refresh itself opens windows for the version area and the string block. Without clearing the
  // log they would add to the counts below.
  machine.flash->ClearLog();
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kPassed);
  const auto windows = machine.flash->Windows();
  EXPECT_EQ(CountWindows(windows, {3, 0x4F0000, 0x10000}), 3)
      << "written (twice opened), then compared";
  EXPECT_EQ(CountWindows(windows, {3, 0x500000, 0x300000}), 3)
      << "written (twice opened), then compared";
  // Two reads have to agree before the block is touched, the write opens its window twice, and one
  // read checks the result: five windows.
  EXPECT_EQ(CountWindows(windows, {3, 0x520000, 0x10000}), 5)
      << "the string block read twice, written back with the record (twice opened), read back";
  // The expected content starts at 0x4F0000, so the record's place in it is 0x520180 - 0x4F0000 =
  // 0x30180.
  std::vector<uint8_t> expected(usb_image.begin() + 0x4F0000, usb_image.end());
  std::copy(string_before.begin(), string_before.end(),
            expected.begin() + (kStringRecord - 0x4F0000));
  EXPECT_TRUE(machine.flash->Read(0x4F0000, 0x310000) == expected);
}

// "Entire Flash" writes the image for its own length: an 8 MiB image on a 16 MiB chip is
// written and compared over its 8 MiB.
TEST_F(UpdateEngineTest, EntireFlashWritesAnImageShorterThanTheFlash) {
  WriteUsbImage({});
  machine.flash->SetChipIndex(26);  // MX_25L12835F, 16 MiB
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // Area value 0 selects the entire flash, so no single areas have to be chosen.
  ctx.areas = updater_settings::BurnAreaFor(0);
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kPassed) << view.progress.messages.back().text;
  EXPECT_EQ(ctx.flash.flash_size, 0x1000000u);
  // The length is the image's 0x800000, not the chip's 0x1000000.
  EXPECT_EQ(CountWindows(machine.flash->Windows(), {1, 0, 0x800000}), 3)
      << "write (the window opened twice), then compare";
  // No record has to be patched in here as in the end-to-end test, because image and device carry
  // the same string.
  EXPECT_TRUE(machine.flash->Contents() == usb_image);
}

TEST_F(UpdateEngineTest, CompareMismatchFailsKeepsFlagAndStillRestoresString) {
  devsim::SyntheticFlashOptions usb;
  usb.usb_string = "NEW-STRING-1";
  WriteUsbImage(usb);
  const std::vector<uint8_t> string_before = StringRecord();
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  ctx.areas = updater_settings::BurnAreaFor(1);
  ctx.areas.firmware = true;
  ctx.areas.private_data = ctx.areas.customized_data = true;
  // The byte lies in the first report of the firmware area, so the write goes through and the
  // compare fails at once, in the range 0x180000 to 0x181000.
  machine.flash->CorruptReadBack(0x180005);
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kUsbFailed);
  EXPECT_EQ(view.LastMessageLine(), kUsbFail);
  EXPECT_TRUE(view.Enabled(Command::kUpdate));
  // The flag is cleared before the write and set only after a good compare, so 0 is what an
  // unfinished firmware area leaves behind.
  EXPECT_EQ(machine.flash->Read(0x70000, 1)[0], 0) << "firmware flag left cleared";
  EXPECT_EQ(machine.mcu->Lighting(0x8160), Colour(0xFF, 0x00, 0x00));
  // The string is put back on the failure path too; the image carries NEW-STRING-1, so finding the
  // old record means that the device's own one was kept.
  EXPECT_EQ(StringRecord(), string_before);
  EXPECT_TRUE(debug.Contains("FlashWrite -- Compare data fail, data(0x00180000~0x00181000) \n"));
}

TEST_F(UpdateEngineTest, RefusedBeforeWritingAnything) {
  struct Case {
    const char* name;
    devsim::SyntheticFlashOptions image;
    int area_value;  // USB_Burn_Area
    bool firmware, private_data, customized_data;
    const char* message;
  };
  devsim::SyntheticFlashOptions half;
  // 4 MiB ends below 0x500000, where the customized area starts.
  half.size = 0x400000;
  devsim::SyntheticFlashOptions short_firmware;
  // The image reaches past the header at 0x180000, so the lengths can be read, but the area they
  // describe would end at 0x193000 or later, beyond 0x190000.
  short_firmware.size = 0x190000;
  devsim::SyntheticFlashOptions too_long;
  // One byte more than the 8 MiB flash, the smallest image that is too long.
  too_long.size = 0x800001;
  const Case cases[] = {
      {"no area", {}, 1, false, false, false, "Please select the areas to update."},
      {"entire flash, image longer than the flash", too_long, 0, false, false, false,
       "The firmware image is 8388609 bytes, but the flash holds only 8388608 bytes."},
      {"firmware area past the image", short_firmware, 1, true, false, false,
       "does not hold a firmware area"},
      {"customized area past the image", half, 1, false, false, true,
       "before the end of the customized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image of the previous case must be gone before the next one is written, since Refresh
    // looks for images in this folder.
    std::filesystem::remove(dir / "fw.hex");
    WriteUsbImage(c.image);
    ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
    ctx.areas = updater_settings::BurnAreaFor(c.area_value);
    ctx.areas.firmware = c.firmware;
    ctx.areas.private_data = c.private_data;
    ctx.areas.customized_data = c.customized_data;
    // The snapshot is taken after Refresh, so it shows changes made by the command alone; messages
    // and log are cleared for the same reason.
    const std::vector<uint8_t> before = machine.flash->Contents();
    view.progress.messages.clear();
    machine.flash->ClearLog();
    // Some refusals come before a worker is started and others from the worker, so Join is needed
    // only if the command reports a start.
    if (firmware::RunUpdateCommand(ctx)) ctx.worker.Join();
    // The outcome value differs with the place of the refusal, so the test asks just that it is
    // not a pass.
    EXPECT_NE(ctx.outcome.load(), UpdateOutcome::kPassed);
    ASSERT_FALSE(view.progress.messages.empty());
    // Searched as part of the text because two of the cases give only a fragment of the message.
    EXPECT_NE(view.progress.messages.back().text.find(c.message), std::string::npos)
        << view.progress.messages.back().text;
    EXPECT_TRUE(machine.flash->Contents() == before);
    EXPECT_EQ(machine.flash->SectorsErased(), 0u);
    EXPECT_TRUE(view.Enabled(Command::kUpdate));
    EXPECT_TRUE(view.Enabled(Command::kExit));
    EXPECT_TRUE(view.Enabled(Command::kClose));
  }
}

// The pair holds the image size in bytes and whether the update accepts it.
class McuImageSizeTest : public UpdateEngineTest,
                         public ::testing::WithParamInterface<std::pair<uint32_t, bool>> {};

// 114688 bytes are 896 pages of 128 bytes. The cases are the limit itself, one byte more, and an
// empty image, which is refused as well.
TEST_P(McuImageSizeTest, LimitIs114688Bytes) {
  devsim::SyntheticMcuOptions mcu;
  mcu.size = GetParam().first;
  WriteMcuImage(mcu);
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // Replaced after Refresh, which would otherwise overwrite it with the version from the file.
  // "99.99" is above the device's version, so the MCU update is chosen.
  ctx.versions.mcu_file = "99.99";  // an empty image has no version; the Update command runs anyway
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  const bool accepted = GetParam().second;
  EXPECT_EQ(ctx.outcome.load(), accepted ? UpdateOutcome::kPassed : UpdateOutcome::kMcuFailed);
  // An accepted image sends exactly one erase command. For a refused one the size is checked
  // before the erase, so the old application stays.
  EXPECT_EQ(machine.mcu->FrameCount('e'), accepted ? 1 : 0);
  // The bus must be released in both cases, also when nothing was sent to the MCU.
  EXPECT_EQ(machine.bridge->Register(0x03FF0000), 0x80000001u);
  if (!accepted) {
    EXPECT_EQ(view.LastMessageLine(), kMcuFail);
    EXPECT_TRUE(IicWrites(machine, 0xEE).empty()) << "nothing reached the MCU";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, McuImageSizeTest,
                         ::testing::Values(std::pair{114688u, true}, std::pair{114689u, false},
                                           std::pair{0u, false}));

// 200 bytes are one full page of 128 and a rest of 72. That makes six frames: erase, 'b', two
// writes and two verifies.
TEST_F(UpdateEngineTest, McuFramesOfA200ByteImage) {
  devsim::SyntheticMcuOptions mcu;
  mcu.size = 200;
  WriteMcuImage(mcu);
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  ctx.versions.mcu_file = "99.99";
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kPassed);
  const auto frames = IicWrites(machine, 0xE2);
  ASSERT_EQ(frames.size(), 6u);
  // After the command letter and one byte comes the start address 0x1000, high byte first, and
  // then the page count 2.
  const std::vector<uint8_t> erase = {0xE2, 'e', 0, 0, 0, 0x10, 0x00, 0x00, 0x02};
  EXPECT_EQ(frames[0], erase);
  EXPECT_EQ(frames[1][1], 'b');
  EXPECT_EQ(frames[1][8], 2);
  // The steps 2 and 4 pick the first write and the first verify; i + 1 is the second page of the
  // same kind.
  for (size_t i : {size_t{2}, size_t{4}}) {
    // 9 bytes of head and a full page of 128, even when the image does not fill the page.
    EXPECT_EQ(frames[i].size(), 137u);
    EXPECT_EQ(frames[i][1], i == 2 ? 'w' : 'v');
    // The second page starts at 0x1000 + 128 = 0x1080.
    EXPECT_EQ((std::vector<uint8_t>(frames[i + 1].begin() + 3, frames[i + 1].begin() + 9)),
              (std::vector<uint8_t>{0, 0, 0x10, 0x80, 0, 1}));
    EXPECT_TRUE(std::equal(mcu_image.begin() + 128, mcu_image.end(), frames[i + 1].begin() + 9));
    // The last page has 72 image bytes and 56 bytes of 0xFF filling it up to 128.
    EXPECT_TRUE(std::all_of(frames[i + 1].begin() + 9 + 72, frames[i + 1].end(),
                            [](uint8_t b) { return b == 0xFF; }));
  }
  EXPECT_NE(std::find(view.progress.percentages.begin(), view.progress.percentages.end(), "100.0%"),
            view.progress.percentages.end());
}

TEST_F(UpdateEngineTest, BootLoaderEntryRetriesAndVersionRules) {
  struct Case {
    int extra_mode_reads;
    uint8_t boot_version;
    bool passes;
    size_t boot_requests;
  };
  // Two extra mode reads cost two more requests, three in all. Boot version 0xFF is accepted,
  // while 0x00 fails after the first request without a retry.
  for (const Case& c : {Case{2, 0x10, true, 3}, Case{0, 0xFF, true, 1}, Case{0, 0x00, false, 1}}) {
    SCOPED_TRACE(c.extra_mode_reads);
    devsim::SimMachineOptions options = MachineOptions(clock);
    options.mcu_timing.boot_entry_reads = c.extra_mode_reads;
    // Each case has its own machine, because the boot timing is fixed when the machine is built.
    // Refresh is given this machine's HID and USB side so that the context works with it.
    devsim::SimMachine local(testing_support::kUpdaterVid, testing_support::kUpdaterPid, options);
    local.mcu->SetRegister(0xFD, c.boot_version);
    devsim::SyntheticMcuOptions mcu;
    mcu.major = 9;
    WriteMcuImage(mcu);
    ASSERT_EQ(firmware::Refresh(ctx, local.hid, local.usb).outcome,
              firmware::RefreshOutcome::kDeviceReady);
    ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
    // The worker uses the local machine, which is destroyed at the end of the loop body, so it has
    // to end first.
    ctx.worker.Join();
    EXPECT_EQ(ctx.outcome.load(), c.passes ? UpdateOutcome::kPassed : UpdateOutcome::kMcuFailed);
    EXPECT_EQ(IicWrites(local, 0xEE).size(), c.boot_requests);
    if (!c.passes) {
      EXPECT_TRUE(debug.Contains("Enter Boot Mode Fail!\n"));
    }
  }
}

TEST_F(UpdateEngineTest, StuckBusyAfterEraseFailsWithRedLight) {
  devsim::SyntheticMcuOptions mcu;
  mcu.major = 9;
  WriteMcuImage(mcu);
  // A USB image is present as well, so the empty window log below shows a skipped update and not
  // just one that had nothing to write.
  WriteUsbImage({});
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // Set after Refresh, which still has to find a working device. The MCU then enters the boot
  // loader and takes the erase, but stays busy.
  machine.mcu->SetStuckBusy(true);
  machine.flash->ClearLog();
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kMcuFailed);
  EXPECT_TRUE(debug.Contains("Erase Fail!\n"));
  EXPECT_EQ(view.LastMessageLine(), kMcuFail);
  EXPECT_EQ(machine.mcu->Lighting(0x8160), Colour(0xFF, 0x00, 0x00));
  EXPECT_EQ(machine.bridge->Register(0x03FF0000), 0x80000001u);
  // Not even the string block or the flag was opened, since a failed MCU update ends the whole
  // command.
  EXPECT_TRUE(machine.flash->Windows().empty()) << "no USB update after a failed MCU update";
  EXPECT_TRUE(view.Enabled(Command::kUpdate));
}

TEST_F(UpdateEngineTest, McuThatDoesNotAcknowledgeFailsTheUpdateAndReleasesTheBus) {
  devsim::SyntheticMcuOptions mcu;
  mcu.major = 9;
  WriteMcuImage(mcu);
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // After Refresh, because reading the MCU version needs the acknowledgements too.
  machine.mcu->SetNak(true);
  ASSERT_TRUE(firmware::RunUpdateCommand(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kMcuFailed);
  EXPECT_TRUE(debug.Contains("Enter Boot Mode Fail!\n"));
  EXPECT_EQ(view.LastMessageLine(), kMcuFail);
  // The failure comes at the entry to the boot loader, before the erase, so the old application is
  // still in place.
  EXPECT_EQ(machine.mcu->FrameCount('e'), 0);
  EXPECT_EQ(machine.bridge->Register(0x03FF0000), 0x80000001u);
}

TEST_F(UpdateEngineTest, DumpWritesTheWholeFlash) {
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  // The dump checks its conditions in order, first the open file and then the flash ID. The test
  // meets them one at a time to see each message.
  EXPECT_FALSE(firmware::DumpFlash(ctx));
  EXPECT_EQ(view.progress.messages.back().text, "Please select the dump file !");
  const std::string path = (dir / "dump.bin").string();
  ASSERT_EQ(firmware::OpenFirmwareFile(ctx.file, path, false, &debug), 0);
  EXPECT_FALSE(firmware::DumpFlash(ctx));
  EXPECT_EQ(view.progress.messages.back().text, "Please execute Get ID function !");
  // This gives the dump the flash size, which decides how much is read.
  ASSERT_TRUE(bridge::GetFlashId(ctx.device, ctx.flash, view));
  ASSERT_TRUE(firmware::DumpFlash(ctx));
  ctx.worker.Join();
  EXPECT_EQ(ctx.outcome.load(), UpdateOutcome::kDumpPassed);
  EXPECT_EQ(view.progress.messages.back().text, "Dump firmware has finished!");
  // Measured after Join, when the worker has made its last write; the buffer takes its size from
  // the file.
  std::vector<uint8_t> dumped(std::filesystem::file_size(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fread(dumped.data(), 1, dumped.size(), f), dumped.size());
  std::fclose(f);
  EXPECT_TRUE(dumped == machine.flash->Contents());
}

TEST_F(UpdateEngineTest, RefreshStates) {
  WriteUsbImage({});
  {
    devsim::SimMachineOptions options = MachineOptions(clock);
    options.port = devsim::SimCapturePort::kRootUsb2;
    devsim::SimMachine usb2(testing_support::kUpdaterVid, testing_support::kUpdaterPid, options);
    // A device on a USB 2 port ends the program with a message instead of leaving the update
    // disabled.
    EXPECT_EQ(firmware::Refresh(ctx, usb2.hid, usb2.usb).outcome,
              firmware::RefreshOutcome::kCloseProgram);
    ASSERT_FALSE(view.progress.messages.empty());
    EXPECT_EQ(view.progress.messages.back().text, "Please run FW update tool on USB 3.0 port.");
  }
  {
    devsim::SimHidBackend empty_hid;
    devsim::SimUsbTree empty_usb;
    devsim::PopulateSimUsbMachine(empty_usb, devsim::SimCapturePort::kAbsent, 1, 1);
    EXPECT_EQ(firmware::Refresh(ctx, empty_hid, empty_usb).outcome,
              firmware::RefreshOutcome::kNoDevice);
    EXPECT_EQ(view.title, "burnbox (No device connected)");
    EXPECT_FALSE(view.Enabled(Command::kUpdate));
  }
  // The same version as the device: still offered under policy "0".
  const firmware::RefreshResult same = Refresh();
  // The two results go together here: an offered update is enabled and not "up to date", and the
  // older file below gives the reverse.
  EXPECT_TRUE(same.update_enabled);
  EXPECT_FALSE(same.up_to_date);
  // An older file: the up-to-date message.
  std::filesystem::remove(dir / "fw.hex");
  devsim::SyntheticFlashOptions older;
  older.version = "1.0.1.0";
  WriteUsbImage(older);
  const firmware::RefreshResult old = Refresh();
  EXPECT_FALSE(old.update_enabled);
  EXPECT_TRUE(old.up_to_date);
  EXPECT_EQ(view.LastMessageLine(), "The firmware are up-to-date already.");
  // No list of HID devices at all: nothing on the dialog changes.
  machine.hid.SetEnumerationFails(true);
  // A marker text: if Refresh touched the title in any way, the marker would be gone.
  view.title = "unchanged";
  EXPECT_EQ(Refresh().outcome, firmware::RefreshOutcome::kListFailed);
  EXPECT_EQ(view.title, "unchanged");
}

TEST_F(UpdateEngineTest, PreservedStringNeedsTwoWholeReadsThatAgree) {
  ASSERT_EQ(Refresh().outcome, firmware::RefreshOutcome::kDeviceReady);
  EXPECT_TRUE(ctx.preserved_string_read);
  EXPECT_EQ(ctx.string_state, firmware::PreservedStringState::kRead);
  EXPECT_EQ(std::string(ctx.preserved_string.begin(), ctx.preserved_string.end()), "HDMI-CAPTURE");
  // A read that stops half way does not count; two later reads that agree do.
  machine.flash->RefuseReadReport(5);
  // The block comes in sixteen reports of 4096 bytes, so one refused report leaves this read short
  // and it cannot serve as one of the two.
  firmware::SavePreservedString(ctx);
  EXPECT_EQ(ctx.string_state, firmware::PreservedStringState::kRead);
  // The block as it stands already holds the record: nothing is written.
  machine.flash->ClearLog();
  // Writing would erase the whole 64 KiB block, so it is avoided when the record is already right.
  // The erase count confirms this.
  EXPECT_EQ(firmware::RestorePreservedString(ctx), firmware::StringRestore::kKept);
  EXPECT_EQ(machine.flash->SectorsErased(), 0u);
  // Reads that never come in whole keep nothing, and nothing is written back.
  machine.faults->SetPlan({.disconnect_at = 1});
  firmware::SavePreservedString(ctx);
  // The string read earlier is given up as well. Keeping it would risk writing back a record that
  // the latest reads could not confirm.
  EXPECT_FALSE(ctx.preserved_string_read);
  EXPECT_EQ(ctx.string_state, firmware::PreservedStringState::kUnknown);
  EXPECT_EQ(firmware::RestorePreservedString(ctx), firmware::StringRestore::kNothingToRestore);
  EXPECT_EQ(machine.flash->SectorsErased(), 0u);
  // A place that reads steadily without a record holds no string.
  machine.faults->SetPlan({});
  // Blanks the 26 bytes of the record, while the reads themselves work again.
  machine.flash->Store(0x520180, std::vector<uint8_t>(26, 0xFF));
  firmware::SavePreservedString(ctx);
  // Absent is a reliable answer and unknown is not: here the reads agreed that no record is there,
  // while above they did not come in at all.
  EXPECT_EQ(ctx.string_state, firmware::PreservedStringState::kAbsent);
}

// A worker that hands over to the next one (the MCU update to the USB update, or the Update
// command's USB part run off the UI thread) runs it on its own thread at once, even when it
// does so before the starting thread has finished storing the thread.
TEST(WorkerThreadTest, AHandOverFromTheWorkerRunsInlineFromItsFirstInstruction) {
  // Whether the worker's call overtakes the starting thread depends on scheduling, so many rounds
  // are run to meet both orders.
  for (int round = 0; round < 300; ++round) {
    firmware::WorkerThread worker;
    std::atomic<bool> handed_over{false};
    std::atomic<bool> second_ran{false};
    // The inner Start runs its function before it returns, so second_ran is already set when
    // handed_over gets the result. Were it refused, or given to another thread, one of the checks
    // after Join could fail.
    ASSERT_TRUE(worker.Start([&] { handed_over = worker.Start([&] { second_ran = true; }); }));
    worker.Join();
    ASSERT_TRUE(handed_over.load()) << "round " << round;
    ASSERT_TRUE(second_ran.load()) << "round " << round;
    EXPECT_FALSE(worker.Running());
  }
}

}  // namespace
