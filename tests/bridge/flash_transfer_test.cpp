/*
 * Runs flash transfers against the simulated bridge and checks the bytes on the wire, the flash
 * content and what the view and the debug log show. A window is opened first, giving the address
 * and length, and a burst then moves the data through it in chunks of up to 4096 bytes. A burst
 * returns the bytes still outstanding, so 0 is success, and `done` counts the chunks completed
 * before a stop. `FlashAccess` works the other way round: it returns 0 on failure. The fault tests
 * number the exchanges from the moment the plan is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/flash_access.h"
#include "tests/support/flash_fixture.h"

namespace {

using devsim::ExchangeKind;
using testing_support::FlashFixture;
using testing_support::Pattern;

constexpr uint32_t kBase = 0x500000;  // a window in the customized-data area
// The data bytes one flash report carries; with the 4 bytes in front of them a report is 4100
// bytes long.
constexpr uint32_t kChunk = 4096;

class BurstTest : public FlashFixture {};

TEST_F(BurstTest, WriteSendsOneZeroPaddedReportPerChunk) {
  auto data = Pattern(10000, 1);
  OpenWindow(bridge::kWindowDataArea, kBase, 10000);
  // Forgets the exchanges made so far, so that the trace holds those of the burst alone.
  machine.trace->Clear();

  ASSERT_EQ(Burst(bridge::kBurstWrite, 10000, data), 0u);
  EXPECT_EQ(done, 10000u);

  const auto reports = FlashReports(ExchangeKind::kSetOutput);
  ASSERT_EQ(reports.size(), 3u);
  // 10000 bytes are two full chunks and a rest: 4096 + 4096 + 1808.
  const size_t sizes[3] = {4096, 4096, 1808};
  for (size_t i = 0; i < 3; ++i) {
    const auto& bytes = reports[i].bytes;
    // The length stays at 4100 for the short last chunk too: the report ID, three zero bytes, then
    // 4096 bytes of data and padding.
    ASSERT_EQ(bytes.size(), 4100u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 4)),
              (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_TRUE(std::equal(bytes.begin() + 4, bytes.begin() + 4 + static_cast<long>(sizes[i]),
                           data.begin() + static_cast<long>(i * kChunk)));
    EXPECT_TRUE(std::all_of(bytes.begin() + 4 + static_cast<long>(sizes[i]), bytes.end(),
                            [](uint8_t b) { return b == 0; }))
        << "report " << i << " is not zero-padded";
  }
  EXPECT_EQ(machine.flash->Read(kBase, 10000), data);
  // The last report carries 2288 zeros of padding after its 1808 data bytes. This byte would read
  // 0x00 had the padding been programmed; 0xFF is erased flash.
  EXPECT_EQ(machine.flash->Read(kBase + 10000, 1)[0], 0xFF) << "the window's sector was not erased";

  EXPECT_EQ(view.total, 10000u);
  EXPECT_EQ(view.range, 10000u);
  EXPECT_EQ(view.position, 10000u);
  // The view gets a 0 at the start and then the running total after each chunk.
  EXPECT_EQ(view.done_history, (std::vector<uint32_t>{0, 4096, 8192, 10000}));
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Status: Write", "Status: Wait"}));
  // One decimal, rounded: 4096 of 10000 is 40.96 and shows as 41.0%, 8192 is 81.92 and shows as
  // 81.9%.
  EXPECT_EQ(view.percentages, (std::vector<std::string>{"41.0%", "81.9%", "100.0%"}));
  EXPECT_EQ(view.activities.back(), "USB firmware is downloading..");
}

TEST_F(BurstTest, CompareShowsPercentageWithTrailingSpaceEvenWhenQuiet) {
  auto data = Pattern(10000, 2);
  // Puts the data straight into the simulated flash, so the compare has a match without a write
  // pass before it.
  machine.flash->Store(kBase, data);
  state.progress_quiet = true;
  OpenWindow(bridge::kWindowDataArea, kBase, 10000);

  ASSERT_EQ(Burst(bridge::kBurstCompare, 10000, data), 0u);
  EXPECT_EQ(view.percentages, (std::vector<std::string>{"41.0% ", "81.9% ", "100.0% "}));
  EXPECT_EQ(view.activities.back(), "USB firmware is verifying..");
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Status: Compare", "Status: Wait"}));
}

TEST_F(BurstTest, QuietWritePassShowsNoPercentage) {
  auto data = Pattern(5000, 3);
  // The flag silences the percentage and the activity line of a write. The compare above sets it
  // too and still shows both.
  state.progress_quiet = true;
  OpenWindow(bridge::kWindowDataArea, kBase, 5000);
  ASSERT_EQ(Burst(bridge::kBurstWrite, 5000, data), 0u);
  EXPECT_TRUE(view.percentages.empty());
  EXPECT_TRUE(view.activities.empty());
  EXPECT_EQ(view.done, 5000u) << "the counters still move";
}

class EmptyBurstTest : public FlashFixture, public ::testing::WithParamInterface<uint32_t> {};

// No window is opened here. With nothing to move the burst succeeds without a single exchange, yet
// it still sets the closing status.
TEST_P(EmptyBurstTest, TotalZeroSendsNothingAndEndsWaiting) {
  std::vector<uint8_t> data;
  EXPECT_EQ(Burst(GetParam(), 0, data), 0u);
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(machine.trace->Exchanges().empty());
  ASSERT_FALSE(view.statuses.empty());
  EXPECT_EQ(view.statuses.back(), "Status: Wait");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmptyBurstTest,
                         ::testing::Values(bridge::kBurstWrite, bridge::kBurstCompare,
                                           bridge::kBurstReadToMemory));

TEST_F(BurstTest, CompareMismatchStopsWithTheChunkRange) {
  // The data lie at offset 0x1000 of the caller's buffer; the second chunk differs.
  std::vector<uint8_t> buffer(0x1000 + 10000, 0);
  auto data = Pattern(10000, 4);
  std::copy(data.begin(), data.end(), buffer.begin() + 0x1000);
  machine.flash->Store(kBase, data);
  // Flips one byte, the 18th of the second chunk, at buffer index 0x2011.
  buffer[0x1000 + kChunk + 17] ^= 0xFF;
  OpenWindow(bridge::kWindowDataArea, kBase, 10000);

  // The first chunk matched, so 10000 - 4096 = 5904 bytes are outstanding. The failing chunk
  // counts as not done in full, wherever in it the difference lies.
  EXPECT_EQ(Burst(bridge::kBurstCompare, 10000, buffer, 0x1000), 10000u - kChunk);
  EXPECT_EQ(done, kChunk);
  // The range is given in offsets of the caller's buffer, not in flash addresses: 0x1000 where the
  // data start plus 0x1000 done is 0x2000, and the chunk ends at 0x3000.
  EXPECT_TRUE(debug.Contains("FlashWrite -- Compare data fail, data(0x00002000~0x00003000) \n"));
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Status: Compare"}))
      << "no Wait after a failure";
  EXPECT_EQ(view.percentages, (std::vector<std::string>{"41.0% "}));
}

TEST_F(BurstTest, ReadToMemoryCopiesAtTheOffsetAndLeavesTheStatusLine) {
  auto flash = Pattern(9000, 5);
  machine.flash->Store(kBase, flash);
  std::vector<uint8_t> buffer(100 + 9000, 0xEE);
  OpenWindow(bridge::kWindowDataArea, kBase, 9000);

  ASSERT_EQ(Burst(bridge::kBurstReadToMemory, 9000, buffer, 100), 0u);
  EXPECT_TRUE(std::equal(flash.begin(), flash.end(), buffer.begin() + 100));
  // The byte just before the offset must keep its fill value; a copy that began too early would
  // change it.
  EXPECT_EQ(buffer[99], 0xEE);
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Status: Wait"}));
  EXPECT_TRUE(view.percentages.empty());
}

// Keeps what a read-to-file pass appends; takes at most `room` bytes.
class MemoryDump final : public bridge::DumpSink {
 public:
  size_t Append(std::span<const uint8_t> bytes) override {
    // The inner `min` keeps the subtraction from wrapping below zero once `kept` has reached or
    // passed `room`. With room for 4196 bytes the first chunk of 4096 fits whole, the second gets
    // 100 and a third would get 0.
    const size_t n = std::min(bytes.size(), room - std::min(room, kept.size()));
    kept.insert(kept.end(), bytes.begin(), bytes.begin() + static_cast<long>(n));
    return n;
  }
  std::vector<uint8_t> kept;
  size_t room = SIZE_MAX;
};

TEST_F(BurstTest, ReadToFileAppendsEveryChunkAndStopsOnAShortWrite) {
  auto flash = Pattern(10000, 6);
  machine.flash->Store(kBase, flash);
  MemoryDump dump;
  // The context holds only a pointer, so the dump has to live until the burst has returned.
  ctx.dump_file = &dump;
  OpenWindow(bridge::kWindowEntireFlash, kBase, 10000);
  ASSERT_EQ(Burst(bridge::kBurstReadToFile, 10000, {}), 0u);
  EXPECT_EQ(dump.kept, flash);
  EXPECT_EQ(view.statuses, (std::vector<std::string>{"Status: Read", "Status: Wait"}));

  MemoryDump full;
  full.room = kChunk + 100;
  ctx.dump_file = &full;
  OpenWindow(bridge::kWindowEntireFlash, kBase, 10000);
  // The file takes 100 bytes of the second chunk. That short count fails the whole chunk, so
  // `done` stays at 4096 although the dump now holds 4196 bytes.
  EXPECT_EQ(Burst(bridge::kBurstReadToFile, 10000, {}), 10000u - kChunk);
  EXPECT_EQ(done, kChunk);
  EXPECT_TRUE(debug.Contains("FlashRead -- Read data fail, data(0x00001000~0x00002000) \n"));
}

TEST_F(BurstTest, TransfersThatCannotRunAsAskedAreRefusedBeforeAnythingIsSent) {
  std::vector<uint8_t> data(5000, 0);
  // Offset 1 plus 5000 bytes reaches one byte past the end of the buffer. A refused burst returns
  // its full total, as nothing has moved.
  EXPECT_EQ(Burst(bridge::kBurstWrite, 5000, data, 1), 5000u) << "data shorter than offset + total";
  EXPECT_EQ(Burst(bridge::kBurstReadToMemory, 6000, data), 6000u);
  EXPECT_EQ(Burst(bridge::kBurstReadToFile, 100, data), 100u) << "no dump file";
  EXPECT_EQ(Burst(19, 100, data), 100u) << "not a burst kind";
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(machine.trace->Exchanges().empty());
  EXPECT_TRUE(view.statuses.empty());
}

// A bridge whose flash data report has no room for data (output control 0 of 4 bytes).
class NoRoomBurstTest : public FlashFixture {
 protected:
  NoRoomBurstTest() : FlashFixture(Shape()) {}
  // Static, because the constructor calls it to build the argument for the base class, before this
  // object exists.
  static devsim::BridgeReportShape Shape() {
    devsim::BridgeReportShape shape;
    // With the report ID in front, 3 bytes make a report of 4, which the header fills completely:
    // 4 - 4 leaves a chunk size of 0.
    shape.flash_count = 3;
    return shape;
  }
};

// A chunk of 0 bytes would never bring the outstanding count down, so the burst has to check the
// size before its loop. A single access of just 1 byte must fail for the same reason.
TEST_F(NoRoomBurstTest, RefusesToStartInsteadOfLoopingForEver) {
  EXPECT_EQ(bridge::FlashChunkSize(device), 0u);
  std::vector<uint8_t> data(5000, 1);
  EXPECT_EQ(Burst(bridge::kBurstWrite, 5000, data), 5000u);
  EXPECT_EQ(Burst(bridge::kBurstCompare, 5000, data), 5000u);
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(FlashReports(ExchangeKind::kSetOutput).empty());
  EXPECT_TRUE(FlashReports(ExchangeKind::kGetInput).empty());
  EXPECT_EQ(bridge::FlashAccess(device, bridge::AP_FLASH_WRITE, 2, 0x70000, 1, data), 0u);
  EXPECT_TRUE(debug.Contains("Unknown error: Couldn't execute REPORT_FLASH_WRITE function\n"));
}

// Device faults in the middle of a pass. The second chunk of the flash holds the same bytes as
// the first, so a reply left over from the first chunk would pass for the second.
class StaleDataTest : public FlashFixture {
 protected:
  void SetUp() override {
    FlashFixture::SetUp();
    auto half = Pattern(kChunk, 7);
    // With the same ID in the data, a leftover of the first chunk equals the second in full, byte
    // 0 included. Otherwise that one byte would give the stale reply away and the tests would
    // prove less.
    half[0] = devsim::BridgeReportShape{}.flash_id;  // a get stamps the report ID into byte 0
    expected = half;
    expected.insert(expected.end(), half.begin(), half.end());
    machine.flash->Store(kBase, expected);
    // Opened before a test sets its fault plan, so the window's own commands are not counted and
    // exchange 2 is the second data report.
    OpenWindow(bridge::kWindowDataArea, kBase, 2 * kChunk);
  }
  std::vector<uint8_t> expected;
};

TEST_F(StaleDataTest, AReadTheDeviceRefusedFailsTheCompare) {
  machine.faults->SetPlan({.fail_at = 2});  // the second flash data report is refused
  EXPECT_EQ(Burst(bridge::kBurstCompare, 2 * kChunk, expected), kChunk);
  EXPECT_EQ(done, kChunk);
  EXPECT_TRUE(debug.Contains("Unknown error: Couldn't execute BURST_FLASH_READ function\n"));
}

TEST_F(StaleDataTest, AReplyThatNeverCameIsNotTakenForTheLastOne) {
  // The transport sees a success here, so the burst reports a mismatch in the data, whereas the
  // refused read above is logged as a command that could not be executed.
  machine.faults->SetPlan({.drop_at = 2});  // acknowledged, but the buffer is not filled
  EXPECT_EQ(Burst(bridge::kBurstCompare, 2 * kChunk, expected), kChunk);
  EXPECT_TRUE(debug.Contains("FlashWrite -- Compare data fail, data(0x00001000~0x00002000) \n"));
}

TEST_F(StaleDataTest, AReadToMemoryStopsAtARefusedReport) {
  machine.faults->SetPlan({.fail_at = 2});
  std::vector<uint8_t> buffer(2 * kChunk, 0xEE);
  EXPECT_EQ(Burst(bridge::kBurstReadToMemory, 2 * kChunk, buffer), kChunk);
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kChunk, expected.begin()));
  // Nothing of the failed chunk reaches the caller; the second half of the buffer keeps its fill
  // value.
  EXPECT_TRUE(
      std::all_of(buffer.begin() + kChunk, buffer.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(StaleDataTest, ASingleReadTheDeviceRefusedFailsAndHandsBackNothing) {
  std::vector<uint8_t> block(kChunk, 0xEE);
  // This good read fills `block` with real data, so the check for zeros below also proves that the
  // failed read removed what was there.
  ASSERT_NE(bridge::FlashAccess(device, bridge::AP_FLASH_READ, 2, kBase, kChunk, block), 0u);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), expected.begin()));
  machine.faults->SetPlan({.fail_at = 3});  // access mode, length, then the data report
  EXPECT_EQ(bridge::FlashAccess(device, bridge::AP_FLASH_READ, 2, kBase, kChunk, block), 0u);
  // A single read clears the caller's block when it fails, while the burst above leaves the part
  // it did not fill as it was.
  EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(debug.Contains("Unknown error: Couldn't execute REPORT_FLASH_READ function\n"));
}

// A refused window command would leave the previous window in force, and a refused data report
// leaves its bytes out of the flash: both stop the step, and the device's reason stays noted.
TEST_F(BurstTest, RefusedWindowCommandsAndWriteReportsFailWithTheirCause) {
  // The plans count across both steps: exchange 1 is the access mode, 2 the length, 3 and 4 are
  // the data reports. A fault at 4 therefore lets the window open and the first chunk pass.
  struct Case {
    const char* name;
    devsim::FaultPlan plan;
    bool window_fails;
    platform::ErrorCause cause;
    const char* line;
  };
  const Case cases[] = {
      {"access mode refused",
       {.fail_at = 1},
       true,
       platform::ErrorCause::kRefused,
       "Unknown error: Couldn't execute REPORT_FLASH_ACCESS_MODE function\n"},
      {"length timed out",
       {.timeout_at = 2},
       true,
       platform::ErrorCause::kTimedOut,
       "Unknown error: Couldn't execute REPORT_FLASH_SET_LEN function\n"},
      {"second data report refused",
       {.fail_at = 4},
       false,
       platform::ErrorCause::kRefused,
       "Unknown error: Couldn't execute BURST_FLASH_WRITE function\n"},
      {"unplugged after the first report",
       {.disconnect_at = 4},
       false,
       platform::ErrorCause::kGone,
       "Unknown error: Couldn't execute BURST_FLASH_WRITE function\n"},
  };
  std::vector<uint8_t> data = Pattern(2 * kChunk, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    debug.Clear();
    // Clears the cause noted by the case before, which could otherwise pass for this one: two
    // cases in the table expect `kRefused`.
    device.last_failure.reset();
    machine.faults->SetPlan(c.plan);
    const bool window = bridge::FlashAccess(device, bridge::AP_FLASH_BURST_LATER,
                                            bridge::kWindowDataArea, kBase, 2 * kChunk, {}) != 0;
    EXPECT_EQ(window, !c.window_fails);
    if (window) {
      EXPECT_EQ(Burst(bridge::kBurstWrite, 2 * kChunk, data), kChunk);
      EXPECT_EQ(done, kChunk);
    }
    EXPECT_EQ(device.last_failure, c.cause);
    EXPECT_TRUE(debug.Contains(c.line));
  }
}

TEST_F(BurstTest, FlashAccessOpensTheWindowWithModeAddressAndLength) {
  std::vector<uint8_t> block = Pattern(kChunk, 8);
  ASSERT_NE(bridge::FlashAccess(device, bridge::AP_FLASH_WRITE, bridge::kWindowFlagBlock, 0x70000,
                                kChunk, block),
            0u);
  const auto wire = machine.trace->Exchanges();
  // One write is three reports in a fixed order: the access mode with the address, the length,
  // then the data.
  ASSERT_EQ(wire.size(), 3u);
  const std::vector<uint8_t> mode(wire[0].bytes.begin(), wire[0].bytes.begin() + 8);
  // The last four bytes are the address, low byte first: 00 00 07 00 is 0x00070000.
  EXPECT_EQ(mode, (std::vector<uint8_t>{0x02, 0x07, 0x03, 0x02, 0x00, 0x00, 0x07, 0x00}));
  const std::vector<uint8_t> length(wire[1].bytes.begin(), wire[1].bytes.begin() + 7);
  // The length is low byte first as well: 00 10 00 00 is 0x1000, or 4096 bytes.
  EXPECT_EQ(length, (std::vector<uint8_t>{0x02, 0x06, 0x05, 0x00, 0x10, 0x00, 0x00}));
  EXPECT_EQ(machine.flash->Read(0x70000, kChunk), block);

  std::vector<uint8_t> read_back(kChunk, 0);
  ASSERT_NE(bridge::FlashAccess(device, bridge::AP_FLASH_READ, bridge::kWindowFlagBlock, 0x70000,
                                kChunk, read_back),
            0u);
  EXPECT_EQ(read_back, block);
  std::vector<uint8_t> too_long(kChunk + 1, 0);
  // A single access carries at most one chunk, so 4097 bytes are refused rather than split. The
  // read below fails because its 16 bytes do not fit the 8 of the span.
  EXPECT_EQ(bridge::FlashAccess(device, bridge::AP_FLASH_WRITE, 2, 0x70000, kChunk + 1, too_long),
            0u);
  EXPECT_EQ(bridge::FlashAccess(device, bridge::AP_FLASH_READ, 2, 0x70000, 16,
                                std::span<uint8_t>(too_long).first(8)),
            0u);
}

}  // namespace
