/*
 * Runs flash and MCU operations against a simulated device through the same commands the updater
 * sends. A flash operation has two steps: OpenWindow names mode, address and length, then Burst
 * moves the data in reports and returns the number of bytes left undone, so 0 is success. A burst
 * that completes its window uses it up, so the tests open a new one for the next pass. What
 * arrived is checked through the simulated flash itself, its window log and its generation
 * counter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bridge/flash_id.h"
#include "devsim/synthetic_images.h"
#include "firmware/device_versions.h"
#include "firmware/dump_file.h"
#include "firmware/firmware_file.h"
#include "firmware/flash_area.h"
#include "tests/support/flash_fixture.h"

namespace {

using testing_support::FlashFixture;
using testing_support::Pattern;

class SimFlashTest : public FlashFixture {};

TEST_F(SimFlashTest, WriteCompareAndReadBackAWindowThroughTheCommands) {
  const uint32_t address = 0x180000;
  const uint32_t length = 0x13000;
  // The image is built from flash address 0 on, so that the same address serves as the offset into
  // the buffer in Burst and in the comparison below.
  auto image = Pattern(address + length, 11);
  OpenWindow(bridge::kWindowFirmwareArea, address, length);
  ASSERT_EQ(Burst(bridge::kBurstWrite, length, image, address), 0u);
  // The write has used its window up; the compare needs its own, even over the same range.
  OpenWindow(bridge::kWindowFirmwareArea, address, length);
  ASSERT_EQ(Burst(bridge::kBurstCompare, length, image, address), 0u);

  std::vector<uint8_t> read_back(length, 0);
  OpenWindow(bridge::kWindowFirmwareArea, address, length);
  ASSERT_EQ(Burst(bridge::kBurstReadToMemory, length, read_back), 0u);
  EXPECT_TRUE(std::equal(read_back.begin(), read_back.end(), image.begin() + address));
  EXPECT_EQ(machine.flash->Windows(),
            (std::vector<devsim::SimFlashWindow>(3, devsim::SimFlashWindow{0, address, length})));
}

TEST_F(SimFlashTest, ACompareCatchesWhatTheFlashDidNotKeep) {
  auto data = Pattern(8192, 12);
  OpenWindow(bridge::kWindowDataArea, 0x500000, 8192);
  ASSERT_EQ(Burst(bridge::kBurstWrite, 8192, data), 0u);
  // Offset 5000 falls in the second 4096-byte report. The first one compares equal, the second
  // does not, so 4096 of 8192 bytes remain and the message names 0x1000 to 0x2000.
  machine.flash->CorruptReadBack(0x500000 + 5000);
  OpenWindow(bridge::kWindowDataArea, 0x500000, 8192);
  EXPECT_EQ(Burst(bridge::kBurstCompare, 8192, data), 4096u);
  EXPECT_TRUE(debug.Contains("FlashWrite -- Compare data fail, data(0x00001000~0x00002000) \n"));
}

TEST_F(SimFlashTest, AWriteErasesItsWholeWindowFirst) {
  // A write that stops after two reports leaves the rest of its 64 KiB window erased: the
  // reason a block must be read completely before it is written back.
  const uint32_t block = 0x520000;
  auto data = Pattern(8192, 13);
  // The neighbouring bytes are saved on both sides to show that the erase stays within the window.
  const auto before = machine.flash->Read(block - 1, 1)[0];
  const auto after_end = machine.flash->Read(block + 0x10000, 1)[0];
  // The block gets known content first, so that old bytes surviving the erase would show up in the
  // second half.
  machine.flash->Store(block, Pattern(0x10000, 14));
  OpenWindow(bridge::kWindowDataArea, block, 0x10000);
  ASSERT_EQ(Burst(bridge::kBurstWrite, 8192, data), 0u);
  EXPECT_EQ(machine.flash->Read(block, 8192), data);
  EXPECT_EQ(machine.flash->Read(block + 8192, 0x10000 - 8192),
            std::vector<uint8_t>(0x10000 - 8192, 0xFF));
  // 64 KiB in 4 KiB sectors is 16 erases, although just two sectors' worth of data was sent.
  EXPECT_EQ(machine.flash->SectorsErased(), 16u);
  EXPECT_EQ(machine.flash->Read(block - 1, 1)[0], before) << "outside the window";
  EXPECT_EQ(machine.flash->Read(block + 0x10000, 1)[0], after_end);
}

TEST_F(SimFlashTest, AWindowLeftBeforeItsEndStillMovesTheGeneration) {
  // The generation tells the state folder when to save the flash. A window that never gets its
  // last report (one was lost on the way) changed the flash all the same.
  auto data = Pattern(8192, 15);
  OpenWindow(bridge::kWindowDataArea, 0x500000, 0x10000);
  // Taken after the window is opened, because the erase comes with the first report and not with
  // opening.
  const uint64_t erased = machine.flash->Generation();
  ASSERT_EQ(Burst(bridge::kBurstWrite, 8192, data), 0u);
  EXPECT_EQ(machine.flash->Generation(), erased + 1) << "the erase at the first report";
  // Opening the next window is what ends the unfinished one and counts its programmed part.
  OpenWindow(bridge::kWindowDataArea, 0x500000, 8192);
  EXPECT_EQ(machine.flash->Generation(), erased + 2) << "the programmed part of the left window";
  std::vector<uint8_t> read_back(8192, 0);
  ASSERT_EQ(Burst(bridge::kBurstReadToMemory, 8192, read_back), 0u);
  EXPECT_EQ(machine.flash->Generation(), erased + 2) << "reading changes nothing";
}

TEST_F(SimFlashTest, AWindowOfAnUnknownModeOrPastTheEndRefusesItsReports) {
  std::vector<uint8_t> data(4096, 0);
  OpenWindow(4, 0x500000, 4096);
  // The return value is what was not transferred, so 4096 of 4096 means that the first report was
  // already refused.
  EXPECT_EQ(Burst(bridge::kBurstReadToMemory, 4096, data), 4096u);
  // 0x7FF000 + 0x2000 ends at 0x801000, past the 8 MiB flash. The next window ends exactly at
  // 0x800000, which is still allowed.
  OpenWindow(bridge::kWindowEntireFlash, 0x7FF000, 0x2000);
  EXPECT_EQ(Burst(bridge::kBurstReadToMemory, 4096, data), 4096u);
  OpenWindow(bridge::kWindowEntireFlash, 0x7FF000, 0x1000);
  EXPECT_EQ(Burst(bridge::kBurstReadToMemory, 4096, data), 0u);
  EXPECT_EQ(Burst(bridge::kBurstReadToMemory, 4096, data), 4096u) << "the window is used up";
}

TEST_F(SimFlashTest, ReadsTheUsbFirmwareVersionFromThePrivateArea) {
  const auto version = firmware::ReadUsbFirmwareVersion(ctx);
  ASSERT_TRUE(version);
  EXPECT_EQ(*version, devsim::SyntheticFlashOptions{}.version);
  // The whole 64 KiB area is read for a version field of at most sixteen bytes.
  EXPECT_EQ(machine.flash->Windows(),
            (std::vector<devsim::SimFlashWindow>{{3, 0x4F0000, 0x10000}}));
  EXPECT_TRUE(debug.Contains("FlashRead for Privated-- Transfer 65536 bytes to Firmware\n"));
  EXPECT_EQ(view.total, 0x10000u);
  EXPECT_EQ(view.statuses.back(), "Status: Wait");
}

TEST_F(SimFlashTest, AFailedVersionReadLeavesTheFieldOrShowsEmpty) {
  machine.faults->SetPlan({.fail_at = 3});  // the first flash data report is refused
  const auto empty = firmware::ReadUsbFirmwareVersion(ctx);
  // Two kinds of failure are kept apart. If the window opened but the data did not come, the
  // result is an empty text; if the window could not be opened at all, there is no value.
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "") << "no bytes of an earlier reply pass for the version";
  EXPECT_FALSE(debug.Contains("FlashRead for Privated-- Transfer 0 bytes to Firmware\n"));

  // Closing the device makes the window command itself fail, which is the second kind of failure.
  hid::CloseHidDevice(device.record);
  EXPECT_FALSE(firmware::ReadUsbFirmwareVersion(ctx)) << "window not opened: the field stays";
  EXPECT_TRUE(debug.Contains("Unknown error: Couldn't execute AP_FLASH_BURST_LATER--case 3\n"));
}

TEST_F(SimFlashTest, ReadsTheMcuVersionThroughTheBridge) {
  machine.mcu->SetRegister(firmware::MCU_REG_VERSION_1, 0x01);
  machine.mcu->SetRegister(firmware::MCU_REG_VERSION_2, 0x06);
  machine.mcu->SetRegister(firmware::MCU_REG_BOOT_VERSION, 0x03);
  // The same reading function as with a register table, but here the registers are fetched through
  // the bridge from the simulated MCU.
  firmware::BridgeMcuRegisters registers(device);
  const auto reading = firmware::ReadMcuFirmwareVersion(registers, true);
  EXPECT_EQ(reading.mcu_version, "01.06");
  EXPECT_EQ(reading.display, "03.01.06");
}

TEST_F(SimFlashTest, WholeFlashWriteCompareAndDumpToAFile) {
  // Recording is off because three passes over 8 MiB would otherwise keep every report in memory.
  machine.trace->SetRecording(false);
  devsim::SyntheticFlashOptions options;
  options.seed = 99;
  options.version = "3.0.0.1";
  auto image = devsim::MakeSyntheticFlashImage(options);
  // This has to come first: it fills state.flash_size, which the windows and bursts below use as
  // their length.
  ASSERT_TRUE(bridge::GetFlashId(device, state, view));
  ASSERT_EQ(state.flash_size, image.size());

  OpenWindow(bridge::kWindowEntireFlash, 0, state.flash_size);
  ASSERT_EQ(Burst(bridge::kBurstWrite, state.flash_size, image), 0u);
  OpenWindow(bridge::kWindowEntireFlash, 0, state.flash_size);
  ASSERT_EQ(Burst(bridge::kBurstCompare, state.flash_size, image), 0u);
  EXPECT_EQ(firmware::ReadUsbFirmwareVersion(ctx), "3.0.0.1");

  // The process id keeps test processes that run at the same time from sharing one dump file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("flash-dump-" + std::to_string(::getpid()) + ".hex");
  firmware::FirmwareFile file;
  ASSERT_EQ(firmware::OpenFirmwareFile(file, path.string(), false, &debug), 0);
  firmware::DumpFileSink sink(file, view);
  ctx.dump_file = &sink;
  OpenWindow(bridge::kWindowEntireFlash, 0, state.flash_size);
  // The data goes to ctx.dump_file, so the buffer argument stays empty.
  EXPECT_EQ(Burst(bridge::kBurstReadToFile, state.flash_size, {}), 0u);
  firmware::ReleaseFirmwareFile(file);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> dumped((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  EXPECT_EQ(dumped.size(), 8388608u);
  // Compared as a plain bool so that a mismatch does not print two 8 MiB vectors.
  EXPECT_TRUE(dumped == image);
}

}  // namespace
