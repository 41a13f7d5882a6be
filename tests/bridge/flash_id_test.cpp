/*
 * Checks the table of flash chips for consistency and then follows "Get ID" from the index the
 * simulated device reports to the size kept in `state` and the texts handed to the view. `state`
 * outlives a single call, so several tests ask twice to see what a later reply keeps, replaces or
 * clears. The remaining tests cover a closed device, a refused or lost reply, and the form of the
 * request on the wire.
 */
#include "bridge/flash_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bridge/flash_chips.h"
#include "tests/support/flash_fixture.h"

namespace {

using testing_support::FlashFixture;

// Walks the table by row number. A chip's ID is its row, so a row out of place would give a chip
// the name or geometry of another.
TEST(FlashChipTableTest, EveryRowIsConsistent) {
  std::set<std::string> names;
  for (uint32_t row = 0; row < bridge::kFlashChipCount; ++row) {
    const bridge::FlashChipEntry* entry = bridge::FlashChipRow(row);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->name, nullptr) << row;
    // `insert` reports false in `second` when the name is already in the set, which is how a
    // duplicate is caught.
    EXPECT_TRUE(names.insert(entry->name).second) << "duplicate " << entry->name;
    EXPECT_EQ(entry->geometry_type, row);
    const auto geometry = bridge::GeometryOfType(entry->geometry_type);
    // The one row without a geometry has nothing for the arithmetic below to check, so the loop
    // moves on once that is confirmed.
    if (row == 1) {
      EXPECT_FALSE(geometry) << "row 1 sets no geometry";
      continue;
    }
    ASSERT_TRUE(geometry) << row;
    // For example 256-byte pages with 16 pages per sector must give a 4096-byte sector, as in row
    // 32.
    EXPECT_EQ(uint32_t{geometry->page_size} * geometry->pages_per_sector, geometry->sector_size)
        << row;
    const uint32_t size = geometry->TotalSize();
    // A power of two shares no bit with the number below it: 0x400000 & 0x3FFFFF is 0. Zero would
    // pass that test as well, but the lower bound of 256 KiB rules it out.
    EXPECT_TRUE(size >= 256 * 1024 && (size & (size - 1)) == 0) << row << ": " << size;
  }
  // The array holds one entry more than `kFlashChipCount`, and its null name marks the end.
  // `FlashChipRow` does not hand that entry out: 43 is the last valid row, 44 already gives null.
  EXPECT_EQ(bridge::kFlashChipTable[bridge::kFlashChipCount].name, nullptr) << "end row";
  EXPECT_EQ(bridge::FlashChipRow(44), nullptr);
  EXPECT_EQ(bridge::FlashChipRow(0xFFFF), nullptr);
}

struct GetIdCase {
  uint16_t flash_id;
  bool after_row_22;  // "Get ID" found row 22 before
  updater_texts::FlashIdentityTexts texts;
  uint32_t flash_size;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case,
// instead of dumping the bytes of the struct.
void PrintTo(const GetIdCase& c, std::ostream* os) {
  *os << "flash_id " << c.flash_id << (c.after_row_22 ? " after 22" : "");
}

class GetIdTest : public FlashFixture, public ::testing::WithParamInterface<GetIdCase> {};

TEST_P(GetIdTest, ShowsTheRowAndComputesTheSize) {
  const GetIdCase& c = GetParam();
  // Leaves the geometry of row 22 in `state`, so that the cases for rows 1 and 44 can show whether
  // it is kept or cleared.
  if (c.after_row_22) {
    machine.flash->SetChipIndex(22);
    ASSERT_TRUE(bridge::GetFlashId(device, state, view));
  }
  machine.flash->SetChipIndex(c.flash_id);
  // Without this the "Device ID" line of the preparing call would still be in the log beside the
  // one under test.
  debug.Clear();
  ASSERT_TRUE(bridge::GetFlashId(device, state, view));
  EXPECT_EQ(state.flash_id, c.flash_id);
  EXPECT_EQ(state.flash_size, c.flash_size);
  ASSERT_TRUE(view.identity);
  const updater_texts::FlashIdentityTexts& t = *view.identity;
  EXPECT_EQ(t.device_name, c.texts.device_name);
  EXPECT_EQ(t.page_size, c.texts.page_size);
  EXPECT_EQ(t.sector_size, c.texts.sector_size);
  EXPECT_EQ(t.total_blocks, c.texts.total_blocks);
  EXPECT_EQ(t.flash_id, c.texts.flash_id);
  EXPECT_EQ(t.pages_per_sector, c.texts.pages_per_sector);
  EXPECT_EQ(t.sectors_per_block, c.texts.sectors_per_block);
  EXPECT_EQ(t.total_size, c.texts.total_size);
  EXPECT_TRUE(debug.Contains("Device ID: " + std::to_string(c.flash_id) + "\n"));
}

// The texts and the size must agree. Row 32: 256 blocks of 16 sectors of 4096 bytes are 16777216
// bytes, shown as 16384 KB; its 4096-byte sector holds 16 pages of 256 bytes.
INSTANTIATE_TEST_SUITE_P(
    Rows, GetIdTest,
    ::testing::Values(
        GetIdCase{22,
                  false,
                  {"MX__25L3205D", "256 bytes", "65536 bytes", "64", "22", "256", "1", "4096 KB"},
                  4194304},
        GetIdCase{32,
                  false,
                  {"GD_GD25Q128C", "256 bytes", "4096 bytes", "256", "32", "16", "16", "16384 KB"},
                  16777216},
        GetIdCase{38,
                  false,
                  {"SST_25VF016B", "512 bytes", "65536 bytes", "32", "38", "128", "1", "2048 KB"},
                  2097152},
        GetIdCase{43,
                  false,
                  {"ZB_25VQ128", "256 bytes", "65536 bytes", "256", "43", "256", "1", "16384 KB"},
                  16777216},
        GetIdCase{25,
                  false,
                  {"MX_25L6445E", "256 bytes", "65536 bytes", "128", "25", "256", "1", "8192 KB"},
                  8388608},
        // Row 1 sets no geometry: the previous one stays; with none yet, nothing is divided by 0.
        GetIdCase{1,
                  true,
                  {"AMIC__A25Q032", "256 bytes", "65536 bytes", "64", "1", "256", "1", "4096 KB"},
                  4194304},
        GetIdCase{1, false, {"AMIC__A25Q032", "0 bytes", "0 bytes", "0", "1", "0", "0", "0 KB"}, 0},
        // Past the table: no name, and nothing of the previous chip is kept.
        GetIdCase{44, true, {"", "0 bytes", "0 bytes", "0", "44", "0", "0", "0 KB"}, 0},
        GetIdCase{0xFFFF, false, {"", "0 bytes", "0 bytes", "0", "65535", "0", "0", "0 KB"}, 0}));

TEST_F(FlashFixture, GetIdWithoutADeviceShowsTheErrorBox) {
  hid::CloseHidDevice(device.record);
  EXPECT_FALSE(bridge::GetFlashId(device, state, view));
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].kind, updater_texts::MessageKind::kError);
  EXPECT_EQ(view.messages[0].title, "Error");
  EXPECT_EQ(view.messages[0].text, "HID Device no found !");
  EXPECT_FALSE(state.IdKnown());
  EXPECT_FALSE(view.identity);
}

// A "Get ID" that the device refused or never answered names no chip, rather than the chip of
// row 0 or of an earlier reply: a dump or an update then has no size to go by and does not run.
TEST_F(FlashFixture, GetIdThatWasNotAnsweredNamesNoChip) {
  // A good reply comes first, so that a stale 25 would be noticed after the failures below.
  ASSERT_TRUE(bridge::GetFlashId(device, state, view));
  ASSERT_EQ(state.flash_id, 25);
  machine.faults->SetPlan({.fail_at = 1});
  EXPECT_FALSE(bridge::GetFlashId(device, state, view));
  EXPECT_FALSE(state.IdKnown());
  EXPECT_EQ(state.flash_size, 0u);
  // The refusal hit one exchange only. This call is answered and puts chip 25 back before the
  // reply is dropped.
  ASSERT_TRUE(bridge::GetFlashId(device, state, view));
  machine.faults->SetPlan({.drop_at = 1});
  // The result is not checked here. What counts is that the lost reply ends like an ID past the
  // table: an empty name and size 0.
  bridge::GetFlashId(device, state, view);
  EXPECT_NE(state.flash_id, 25) << "the earlier reply must not pass for this one";
  EXPECT_EQ(state.flash_size, 0u);
  ASSERT_TRUE(view.identity);
  EXPECT_EQ(view.identity->device_name, "");
}

TEST_F(FlashFixture, GetIdAsksWithTheSubCommandInTheRequestedLength) {
  ASSERT_TRUE(bridge::GetFlashId(device, state, view));
  const auto wire = machine.trace->Exchanges();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].kind, devsim::ExchangeKind::kGetInput);
  // 0x0400 | 32 is 0x0420: the sub-command sits in the high byte and the 32 bytes asked for in the
  // low byte.
  EXPECT_EQ(wire[0].requested_length, 0x0400u | 32u);
  EXPECT_EQ(state.flash_id, devsim::kSimFlashChipIndex);
  EXPECT_EQ(state.flash_size, devsim::kSimFlashSize)
      << "the simulated chip is the 8 MiB flash it holds";
}

}  // namespace
