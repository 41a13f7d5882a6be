/*
 * Runs hid::FindHidDevice against a simulated backend and checks which device it picks and what it
 * leaves in the record array. Each test adds devices in the order they are to be searched, calls
 * Find from the fixture, then reads the discovery flags, the records and the count. The search
 * result and the return value are separate: Find is true whenever the device list could be read,
 * even if no device matched. The found record owns the open device and can be moved out of the
 * array.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "devsim/bridge_chip.h"
#include "devsim/sim_hid_backend.h"
#include "hid/hid_device_record.h"

namespace {

constexpr uint16_t kVid = 0x1E4E;
constexpr uint16_t kPid = 0x7101;

// Carries a different vendor ID from the wanted one, so it never matches whatever product ID is
// passed.
std::shared_ptr<devsim::SimHidDevice> Keyboard(uint16_t product_id = 0xC31C) {
  return std::make_shared<devsim::PassiveHidDevice>(platform::HidAttributes{0x046D, product_id, 1},
                                                    devsim::KeyboardDescriptor());
}

std::shared_ptr<devsim::SimHidDevice> Bridge() {
  return std::make_shared<devsim::BridgeChip>(platform::HidAttributes{kVid, kPid, 0x0100});
}

class DiscoveryTest : public ::testing::Test {
 protected:
  DiscoveryTest() {
    discovery.wanted_vendor_id = kVid;
    discovery.wanted_product_id = kPid;
  }
  bool Find() { return hid::FindHidDevice(discovery, backend, records, count); }

  devsim::SimHidBackend backend;
  hid::HidDiscovery discovery;
  std::vector<hid::HidDeviceRecord> records;
  // Starts at a value no test expects, so a count that the search never wrote would show.
  uint32_t count = 99;
};

TEST_F(DiscoveryTest, NoMatchingDevice) {
  backend.AddDevice("a", Keyboard());
  backend.AddDevice("b", Keyboard(0x1234));
  ASSERT_TRUE(Find());
  EXPECT_FALSE(discovery.device_found);
  // 0xFFFF is the index that stands for no match. The count is then the number of devices looked
  // at, here both keyboards.
  EXPECT_EQ(discovery.found_index, 0xFFFFu);
  EXPECT_EQ(count, 2u);
  for (const auto& record : records) EXPECT_FALSE(record.IsOpen());
}

TEST_F(DiscoveryTest, FirstOfTwoMatchesIsTakenAndSecondNeverOpened) {
  backend.AddDevice("kbd", Keyboard());
  backend.AddDevice("first", Bridge());
  backend.AddDevice("second", Bridge());
  ASSERT_TRUE(Find());
  ASSERT_TRUE(discovery.device_found);
  EXPECT_EQ(discovery.found_index, 1u);
  // With a match, the count is the number of devices passed before it: one keyboard, the same as
  // the match's index.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(records[1].device_path, "first");
  EXPECT_EQ(backend.OpenCount("second"), 0);
  const hid::HidDeviceRecord& record = records[1];
  EXPECT_EQ(record.attributes.vendor_id, kVid);
  EXPECT_EQ(record.caps.usage_page, 0xFF00);
  EXPECT_EQ(record.Reports(hid::ReportKind::kOutput).value_caps.size(), 3u);
  EXPECT_EQ(record.Reports(hid::ReportKind::kInput).report_buffer.size(), 4100u);
}

// The parameter pairs the number of other devices ahead of the bridge with the array size expected
// afterwards.
class DiscoveryGrowthTest : public DiscoveryTest,
                            public ::testing::WithParamInterface<std::pair<int, size_t>> {};

TEST_P(DiscoveryGrowthTest, ArrayDoublesAndKeepsTheFoundRecord) {
  const auto [before, slots] = GetParam();
  for (int i = 0; i < before; ++i) backend.AddDevice("other" + std::to_string(i), Keyboard());
  backend.AddDevice("bridge", Bridge());
  ASSERT_TRUE(Find());
  ASSERT_TRUE(discovery.device_found);
  EXPECT_EQ(discovery.found_index, static_cast<uint32_t>(before));
  EXPECT_EQ(records.size(), slots);
  EXPECT_TRUE(records[before].IsOpen());
  EXPECT_EQ(records[before].device_path, "bridge");
  // Once the record is moved out, destroying the array must not close the device.
  hid::HidDeviceRecord kept = std::move(records[before]);
  records.clear();
  EXPECT_TRUE(kept.IsOpen()) << "the moved record owns the device";
}

// The size counts slots, not devices. It starts at 20 and doubles when full: 19 others and the
// bridge just fit, 20 others need 40, and 45 others need 46 places, so it doubles twice to 80.
INSTANTIATE_TEST_SUITE_P(Sizes, DiscoveryGrowthTest,
                         ::testing::Values(std::pair{0, size_t{20}}, std::pair{19, size_t{20}},
                                           std::pair{20, size_t{40}}, std::pair{45, size_t{80}}));

TEST_F(DiscoveryTest, WantedDeviceWithUnreadableCapabilitiesIsPassedOver) {
  backend.AddDevice("broken", Bridge());
  backend.AddDevice("good", Bridge());
  backend.SetDescriptorUnreadable("broken", true);
  ASSERT_TRUE(Find());
  ASSERT_TRUE(discovery.device_found);
  // The device passed over keeps its place in the array, so the good one is at 1, but its record
  // is closed and its path cleared.
  EXPECT_EQ(discovery.found_index, 1u);
  EXPECT_FALSE(records[0].IsOpen());
  EXPECT_TRUE(records[0].device_path.empty());
}

TEST_F(DiscoveryTest, MalformedDescriptorIsPassedOver) {
  // The last item, 0xA1, announces one data byte that is not there, so the parser refuses the
  // descriptor although the IDs match.
  auto bad = std::make_shared<devsim::PassiveHidDevice>(platform::HidAttributes{kVid, kPid, 1},
                                                        std::vector<uint8_t>{0x05, 0x01, 0xA1});
  backend.AddDevice("bad", bad);
  ASSERT_TRUE(Find());
  EXPECT_FALSE(discovery.device_found);
}

TEST_F(DiscoveryTest, ListFailureReturnsFalseWithNoArray) {
  backend.AddDevice("bridge", Bridge());
  backend.SetEnumerationFails(true);
  EXPECT_FALSE(Find());
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(discovery.device_found);
  EXPECT_TRUE(discovery.list_failed);
}

TEST_F(DiscoveryTest, PermissionDeniedIsReported) {
  backend.AddDevice("bridge", Bridge());
  backend.SetAccessDenied("bridge", true);
  // A device that may not be opened doesn't make the search fail; the flag alone tells it apart
  // from a missing device.
  ASSERT_TRUE(Find());
  EXPECT_FALSE(discovery.device_found);
  EXPECT_TRUE(discovery.access_denied);
}

TEST_F(DiscoveryTest, CloseTwiceIsHarmless) {
  backend.AddDevice("bridge", Bridge());
  ASSERT_TRUE(Find());
  hid::HidDeviceRecord record = std::move(records[discovery.found_index]);
  hid::CloseHidDevice(record);
  EXPECT_FALSE(record.IsOpen());
  // Closing also drops the parsed descriptor and the report buffers, and the second call has to
  // cope with a record already emptied.
  EXPECT_FALSE(record.preparsed_data);
  hid::CloseHidDevice(record);
  EXPECT_FALSE(record.IsOpen());
  for (const auto& set : record.reports) EXPECT_TRUE(set.report_buffer.empty());
}

TEST_F(DiscoveryTest, ZeroReportCountsAreAccepted) {
  devsim::BridgeReportShape shape;
  shape.flash_count = shape.command_count = shape.iic_count = 0;
  backend.AddDevice(
      "tiny", std::make_shared<devsim::BridgeChip>(platform::HidAttributes{kVid, kPid, 1}, shape));
  ASSERT_TRUE(Find());
  ASSERT_TRUE(discovery.device_found);
  // Without data bytes, at most the ID byte is left, and an empty buffer is accepted too.
  EXPECT_LE(records[0].Reports(hid::ReportKind::kOutput).report_buffer.size(), 1u);
}

}  // namespace
