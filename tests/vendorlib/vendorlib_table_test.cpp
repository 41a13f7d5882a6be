// The device table: merging a Video Class start's rows across restarts, and the listing and
// table limits of the start.
#include <gtest/gtest.h>

#include "devsim/xu_video_device.h"
#include "tests/support/vendorlib_fixture.h"
#include "vendorlib/device_table.h"
#include "vendorlib/filter_discovery.h"

namespace {

using testing_support::LibraryHarness;
using vendorlib::DeviceEntry;
using vendorlib::DeviceTable;

// A filter that only stands for an identity in the merge tests.
class PlainFilter final : public platform::CaptureFilter {
 public:
  // An empty topology and refused requests are enough here, because the merge tests only compare
  // which filter pointer ends up in which row.
  std::vector<platform::TopologyNode> Topology() override { return {}; }
  platform::Status ProbeUnit(uint32_t, const platform::Guid&) override { return Refused(); }
  platform::Status QueryXu(const platform::XuControl&, platform::XuRequest,
                           std::span<uint8_t>) override {
    return Refused();
  }

 private:
  static platform::Status Refused() {
    return platform::Status::Failure(platform::ErrorCause::kRefused);
  }
};

// One restart: the rows known before, the rows found now and the table that must result. Rows past
// the end of `expected` must have an empty key and no control.
struct MergeCase {
  const char* name;
  std::vector<std::string> known;    // keys of the known rows, by index
  std::vector<std::string> working;  // keys of the rows the start found, in listing order
  // Per table row: the key, and which working row's control it holds (-1: none).
  std::vector<std::pair<std::string, int>> expected;
};

class DeviceTableMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(DeviceTableMerge, KeepsKnownDevicesAtTheirIndex) {
  const MergeCase& c = GetParam();
  DeviceTable table;
  // The known rows get another unit kind than the working rows below, and no control, so a control
  // found after the merge can only come from the working rows.
  for (size_t i = 0; i < c.known.size(); ++i) {
    table[i].key = c.known[i];  // a stop left the rows without control
    table[i].xu_kind = vendorlib::XuKind::k2595;
  }
  std::vector<std::shared_ptr<platform::CaptureFilter>> controls;
  std::vector<DeviceEntry> working;
  for (const std::string& key : c.working) {
    // Each working row gets its own filter object, so two rows with the same key can still be told
    // apart by pointer.
    controls.push_back(std::make_shared<PlainFilter>());
    working.push_back(DeviceEntry{key, {controls.back(), nullptr}, vendorlib::XuKind::kNative, 1});
  }
  vendorlib::MergeDeviceTable(table, c.known.size(), working);
  // Walks the whole table, not just the expected rows, so a leftover row is caught too: with A and
  // B known and only B found, row 1 must lose its old key.
  for (size_t i = 0; i < table.size(); ++i) {
    const auto [key, from] =
        i < c.expected.size() ? c.expected[i] : std::pair<std::string, int>{"", -1};
    EXPECT_EQ(table[i].key, key) << "row " << i;
    if (from < 0) {
      EXPECT_TRUE(table[i].control.Empty()) << "row " << i;
    } else {
      EXPECT_EQ(table[i].control.filter, controls[static_cast<size_t>(from)]) << "row " << i;
    }
  }
}

// As an example, grown_with_a_gone_device knows A and B and finds B, C and D. B stays at index 1,
// C takes index 0 left by A, and D is appended at index 2. When fewer devices are found than were
// known, the table closes up instead: in shrunk_with_a_new_device C moves from index 2 to 0 and D
// follows at 1.
INSTANTIATE_TEST_SUITE_P(
    Restarts, DeviceTableMerge,
    ::testing::Values(
        MergeCase{"first_start", {}, {"A", "B"}, {{"A", 0}, {"B", 1}}},
        MergeCase{"same_single_device", {"A"}, {"A"}, {{"A", 0}}},
        MergeCase{"same_key_twice_last_wins", {"A", "B"}, {"A", "A"}, {{"A", 1}, {"B", -1}}},
        MergeCase{"first_of_two_unplugged", {"A", "B"}, {"B"}, {{"B", 0}}},
        MergeCase{
            "two_new_next_to_a_known_one", {"A"}, {"B", "A", "C"}, {{"A", 1}, {"B", 0}, {"C", 2}}},
        // A new device takes the index of a known one that is gone instead of being lost.
        MergeCase{"replaced_device_same_count", {"A", "B"}, {"A", "C"}, {{"A", 0}, {"C", 1}}},
        MergeCase{"swapped_single_device", {"A"}, {"B"}, {{"B", 0}}},
        MergeCase{"shrunk_with_a_new_device", {"A", "B", "C"}, {"C", "D"}, {{"C", 0}, {"D", 1}}},
        MergeCase{"grown_with_a_gone_device",
                  {"A", "B"},
                  {"B", "C", "D"},
                  {{"C", 1}, {"B", 0}, {"D", 2}}},
        MergeCase{"all_gone", {"A", "B"}, {}, {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Pins down which fields a merge takes over. With one known and one found row only the control is
// renewed, while with more rows found than known the matching row is replaced completely.
TEST(DeviceTableMergeFields, SameCountKeepsTheKnownUnitKindAndGeneration) {
  DeviceTable table;
  table[0] = DeviceEntry{"A", {}, vendorlib::XuKind::k2595, 0};
  auto control = std::make_shared<PlainFilter>();
  vendorlib::MergeDeviceTable(
      table, 1, {DeviceEntry{"A", {control, nullptr}, vendorlib::XuKind::kNative, 1}});
  // The found row says kNative and generation 1, yet the row keeps k2595 and 0 from before.
  EXPECT_EQ(table[0].control.filter, control);
  EXPECT_EQ(table[0].xu_kind, vendorlib::XuKind::k2595);
  EXPECT_EQ(table[0].new_generation, 0);

  // With more rows than known ones the known row is replaced whole.
  vendorlib::MergeDeviceTable(
      table, 1,
      {DeviceEntry{"B", {}, vendorlib::XuKind::kBlock, 0},
       DeviceEntry{"A", {control, nullptr}, vendorlib::XuKind::kNative, 1}});
  // A was found second but keeps index 0, now with the unit kind and generation of the found row.
  EXPECT_EQ(table[0].xu_kind, vendorlib::XuKind::kNative);
  EXPECT_EQ(table[0].new_generation, 1);
}

// The limit counts characters, not bytes. The two-byte character in the second case is number 128,
// so it is kept whole and the key is 129 bytes long.
TEST(DeviceKey, KeepsTheFirst128CharactersWithoutSplittingOne) {
  EXPECT_EQ(vendorlib::MakeDeviceKey(std::string(200, 'x')).size(), 128u);
  const std::string wide = std::string(127, 'x') + "\xC3\xA9" + "yz";  // 'é' is the 128th character
  EXPECT_EQ(vendorlib::MakeDeviceKey(wide), std::string(127, 'x') + "\xC3\xA9");
}

// The comparison is case-sensitive, and a path shorter than the prefix, including an empty one,
// must simply fail to match.
TEST(UsbPathRule, OnlyTheExactLowerCasePrefixCounts) {
  EXPECT_TRUE(vendorlib::IsUsbDevicePath("\\\\?\\usb#vid_1b80"));
  EXPECT_FALSE(vendorlib::IsUsbDevicePath("\\\\?\\USB#vid_1b80"));
  EXPECT_FALSE(vendorlib::IsUsbDevicePath("\\\\?\\pci#ven_8086"));
  EXPECT_FALSE(vendorlib::IsUsbDevicePath("\\\\?\\us"));
  EXPECT_FALSE(vendorlib::IsUsbDevicePath(""));
}

// ---- Video Class start ----

std::string UsbPath(const std::string& name) {
  // Gives each simulated device a path that passes the USB prefix rule and differs only in its
  // tail, which makes it usable as a row key.
  return "\\\\?\\usb#vid_1b80&pid_e31d#" + name;
}

// Base of the start tests. A test registers simulated devices with Add, starts the library through
// the harness, then checks the rows, the bind requests and the debug output. Devices must be added
// before the start that should find them.
class VideoClassStart : public ::testing::Test {
 protected:
  std::shared_ptr<devsim::XuVideoDevice> Add(const std::string& name,
                                             devsim::XuVideoConfig config = {}) {
    // The test and the video listing share the device, so a test can set or read its registers
    // while the library is using it.
    auto device = std::make_shared<devsim::XuVideoDevice>(config);
    h.video->Add(platform::VideoCategory::kVideoInput, "Capture " + name, UsbPath(name), device);
    return device;
  }

  LibraryHarness h;
};

// One device per unit kind, plus a second native one whose chip id makes it the newer generation.
// The rows follow the order in which the devices were added.
TEST_F(VideoClassStart, ProbesTheThreeUnitsInOrder) {
  Add("native");
  devsim::XuVideoConfig newer;
  newer.chip_id = 0xB3;
  Add("newer", newer);
  Add("u2595", {.unit = devsim::XuUnitKind::k2595, .foreign_units_before = 1});
  Add("block", {.unit = devsim::XuUnitKind::kBlock});
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kVideoClass);
  ASSERT_EQ(h.library->Count(), 4u);
  EXPECT_EQ(h.library->Row(0)->xu_kind, vendorlib::XuKind::kNative);
  EXPECT_EQ(h.library->Row(0)->new_generation, 0);
  EXPECT_EQ(h.library->Row(1)->new_generation, 1);
  EXPECT_EQ(h.library->Row(2)->xu_kind, vendorlib::XuKind::k2595);
  EXPECT_EQ(h.library->Row(3)->xu_kind, vendorlib::XuKind::kBlock);
  EXPECT_EQ(h.library->Row(0)->key, UsbPath("native"));
  // There is one node id per unit kind, not per row: the two native rows share nodes.native.
  const vendorlib::XuNodeIds nodes = h.library->NodeIds();
  EXPECT_EQ(nodes.native, 3u);
  EXPECT_EQ(nodes.xu2595, 4u);  // behind a foreign unit: the 2595 probe goes on past it
  EXPECT_EQ(nodes.block, 3u);
  EXPECT_TRUE(h.sink->Contains("EnumVideoDevice found 4 Cap Filters"));
  EXPECT_TRUE(h.sink->Contains("Get native UVC Device : " + UsbPath("native")));
  EXPECT_TRUE(h.sink->Contains("Get 2595 UVC Device : " + UsbPath("u2595")));
  EXPECT_TRUE(h.sink->Contains("Block Node Id:3"));
  EXPECT_TRUE(h.sink->Contains("vhlib_Init_ExIs Video Class Device"));
}

// The same foreign unit in front that a 2595 device tolerates hides a native unit: the probe does
// not go on to the next extension unit, so the start finds no device and returns 0.
TEST_F(VideoClassStart, TheNativeProbeGivesUpAtTheFirstExtensionUnit) {
  Add("behind-foreign", {.foreign_units_before = 1});
  EXPECT_EQ(h.library->vhlib_Init_Ex(1), 0);
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kNone);
}

TEST_F(VideoClassStart, OnlyUsbDevicePathsAreBound) {
  Add("usb");
  // This path differs from an accepted one only in the upper-case USB; like the PCI path and the
  // empty path below, it is dropped without a bind request.
  h.video->Add(platform::VideoCategory::kVideoInput, "Upper", "\\\\?\\USB#x",
               std::make_shared<devsim::XuVideoDevice>());
  h.video->Add(platform::VideoCategory::kVideoInput, "Pci", "\\\\?\\pci#y",
               std::make_shared<devsim::XuVideoDevice>());
  h.video->Add(platform::VideoCategory::kVideoInput, "No path", "",
               std::make_shared<devsim::XuVideoDevice>());
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  EXPECT_EQ(h.library->Count(), 1u);
  EXPECT_EQ(h.video->BindRequests(), std::vector<std::string>{UsbPath("usb")});
}

TEST_F(VideoClassStart, ListsAtMost64EntriesAndKeepsAtMost24Rows) {
  // Entry 64 is the 65th. If the listing went past 64 entries, its device would be bound as well
  // and the count would be 2 instead of 1.
  for (int i = 0; i < 70; ++i) {
    const std::string name = "d" + std::to_string(i);
    // Only the entries 10 and 64 carry a device; 64 lies beyond the listing.
    auto device = i == 10 || i == 64 ? std::make_shared<devsim::XuVideoDevice>() : nullptr;
    h.video->Add(platform::VideoCategory::kVideoInput, "Capture " + name, UsbPath(name), device);
  }
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  EXPECT_EQ(h.library->Count(), 1u);
  // Entries without a device are asked for too: 64 bind requests lead to a single row.
  EXPECT_EQ(h.video->BindRequests().size(), 64u);
  EXPECT_TRUE(h.sink->Contains("EnumVideoDevice found 64 Cap Filters"));

  h.library->vhlib_Uninit();
  h.video->Clear();
  // All 30 devices work, but the table ends at row 23, so r24 to r29 get no row. r23 in the last
  // row shows that the listing order is kept.
  for (int i = 0; i < 30; ++i) Add("r" + std::to_string(i));
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  EXPECT_EQ(h.library->Count(), 24u);
  EXPECT_EQ(h.library->Row(23)->key, UsbPath("r23"));
  EXPECT_TRUE(h.library->Row(23)->has_control);
}

TEST_F(VideoClassStart, ARestartKeepsTheIndicesOfKnownDevices) {
  Add("A");
  Add("B");
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  EXPECT_TRUE(h.sink->Contains("Found UVC Device:2 Mutex:0"));
  h.library->vhlib_Uninit();
  // A stop gives up the controls but keeps keys and count, which the next start needs to match
  // devices to rows.
  EXPECT_EQ(h.library->KnownCount(), 2u);  // survives the stop
  EXPECT_EQ(h.library->Row(0)->key, UsbPath("A"));

  h.video->Remove(platform::VideoCategory::kVideoInput, UsbPath("A"));
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);  // a start stops nothing here: already stopped
  EXPECT_EQ(h.library->Count(), 1u);
  // One device found against two known ones makes the table close up, so B moves from row 1 to row
  // 0.
  EXPECT_EQ(h.library->Row(0)->key, UsbPath("B"));
  EXPECT_FALSE(h.library->Row(1)->has_control);
  EXPECT_TRUE(h.sink->Contains("Found UVC Device:1 Mutex:1"));  // the lock file exists now

  h.video->Clear();
  // Unlike a plain stop, a start that finds nothing also forgets the known rows.
  EXPECT_EQ(h.library->vhlib_Init_Ex(1), 0);  // the running library is stopped first
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kNone);
  EXPECT_EQ(h.library->KnownCount(), 0u);
}

TEST_F(VideoClassStart, RequestsGoThroughTheRowsUnit) {
  auto device = Add("native");
  device->SetRegister(0x0120, 0x5C);
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  uint32_t value = 0;
  ASSERT_EQ(h.library->vhlib_RegRead(0x0120, 1, value), vendorlib::kSOk);
  // Only one byte was requested, so only the low byte of the value is compared.
  EXPECT_EQ(value & 0xFF, 0x5Cu);
  ASSERT_EQ(h.library->vhlib_RegWrite(0x0121, 1, 0x7D), vendorlib::kSOk);
  // Reads the register from the simulated device itself, so the check does not depend on the
  // library's own read path.
  EXPECT_EQ(device->Register(0x0121), 0x7D);
}

// The start accepts a block device, so the failure comes from the register request and not from a
// missing row.
TEST_F(VideoClassStart, TheBlockUnitHasNoRegisterRead) {
  Add("block", {.unit = devsim::XuUnitKind::kBlock});
  ASSERT_EQ(h.library->vhlib_Init_Ex(1), 1);
  uint32_t value = 0;
  EXPECT_EQ(h.library->vhlib_RegRead(0x0010, 1, value), vendorlib::kEFail);
}

}  // namespace
