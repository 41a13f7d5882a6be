/*
 * Feeds report descriptors, taken from the simulated devices or written out as bytes, to
 * hid::ParseReportDescriptor and checks the capabilities that come back. Well-formed input goes
 * through Parse, which unwraps the result for the tests to inspect by report kind: index 0 is
 * input, 1 output, 2 feature. Malformed input comes from a table and must give an error text
 * instead of data. A last test feeds random and damaged bytes and checks only that a result holds
 * either data or an error.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "devsim/bridge_chip.h"
#include "devsim/sim_hid_device.h"
#include "hid/report_descriptor_parser.h"

namespace {

using hid::KindIndex;
using hid::ReportKind;

// A refused descriptor is recorded as a failure with the parser's reason, but the test goes on
// with empty data. That is why the tests assert a list's size before they index into it.
hid::HidPreparsedData Parse(const std::vector<uint8_t>& bytes) {
  auto result = hid::ParseReportDescriptor(bytes);
  EXPECT_TRUE(result.data) << result.error;
  return result.data.value_or(hid::HidPreparsedData{});
}

TEST(DescriptorParserTest, Keyboard) {
  const auto d = Parse(devsim::KeyboardDescriptor());
  EXPECT_EQ(d.caps.usage_page, 0x01);
  EXPECT_EQ(d.caps.usage, 0x06);
  // Each length counts one leading ID byte even though this keyboard uses no report IDs: 8 data
  // bytes give 9, 1 gives 2. A kind without reports stays at 0.
  EXPECT_EQ(d.caps.report_byte_length, (std::array<uint16_t, 3>{9, 2, 0}));
  const auto& buttons = d.button_caps[KindIndex(ReportKind::kInput)];
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_TRUE(buttons[0].is_range);
  EXPECT_EQ(buttons[0].usage_page, 0x07);
  EXPECT_EQ(buttons[0].usage, 0xE0);
  EXPECT_EQ(buttons[0].usage_max, 0xE7);
  EXPECT_EQ(buttons[1].usage_max, 0x65);
  // A range takes one data index per usage, not one per entry: 0xE0 to 0xE7 gives 8, and keys up
  // to 0x65 give 102 when counted from 0.
  EXPECT_EQ(d.caps.number_data_indices[0], 8 + 102);
  EXPECT_EQ(d.button_caps[KindIndex(ReportKind::kOutput)].size(), 1u);
  EXPECT_TRUE(d.value_caps[0].empty());
  EXPECT_FALSE(d.uses_report_ids);
}

TEST(DescriptorParserTest, MouseWithNestedCollection) {
  const auto d = Parse(devsim::MouseDescriptor());
  EXPECT_EQ(d.caps.report_byte_length[0], 4);
  EXPECT_EQ(d.caps.number_link_collection_nodes, 2);
  ASSERT_EQ(d.value_caps[0].size(), 2u);
  for (uint16_t i = 0; i < 2; ++i) {
    const auto& v = d.value_caps[0][i];
    EXPECT_EQ(v.usage, 0x30 + i);
    EXPECT_EQ(v.report_count, 1);
    EXPECT_EQ(v.bit_size, 8);
    EXPECT_EQ(v.link_collection, 1);
    EXPECT_EQ(v.logical_min, -127);
    EXPECT_FALSE(v.is_absolute);
    // Offsets are in bits and leave out the ID byte. The first data byte comes before X, so X
    // starts at bit 8 and Y at bit 16.
    EXPECT_EQ(v.bit_offset, 8u + 8u * i);
  }
  EXPECT_EQ(d.link_collections[1].parent, 0);
  EXPECT_EQ(d.link_collections[0].number_of_children, 1);
}

TEST(DescriptorParserTest, BridgeControlsInDescriptorOrderWithLongReports) {
  const auto d = Parse(devsim::BridgeReportDescriptor({}));
  EXPECT_EQ(d.caps.usage_page, 0xFF00);
  // The longest of the three reports decides: 4099 data bytes plus the ID byte.
  EXPECT_EQ(d.caps.report_byte_length[0], 4100);
  EXPECT_EQ(d.caps.report_byte_length[1], 4100);
  EXPECT_TRUE(d.uses_report_ids);
  for (size_t kind : {size_t{0}, size_t{1}}) {
    const auto& values = d.value_caps[kind];
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].report_id, 1);
    EXPECT_EQ(values[0].report_count, 4099);
    EXPECT_EQ(values[1].report_id, 2);
    EXPECT_EQ(values[1].report_count, 31);
    EXPECT_EQ(values[2].report_id, 3);
    EXPECT_EQ(values[2].report_count, 191);
    EXPECT_EQ(values[2].bit_offset, 0u) << "each report starts after its own ID byte";
  }
  EXPECT_EQ(d.value_caps[0][0].usage, 0x02);
  EXPECT_EQ(d.value_caps[1][0].usage, 0x05);
}

TEST(DescriptorParserTest, VendorReportsWithoutIdsAndFeatures) {
  // The logical maximum 255 needs the two-byte item 0x26, since HID reads a one-byte 0xFF as -1.
  // The counts 0x40 and 0x27 are 64 and 39, which give the lengths 65 and 40 once the ID byte is
  // added.
  const std::vector<uint8_t> bytes = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                      0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                                      0x95, 0x40, 0x09, 0x01, 0x81, 0x02,  // 64-byte input
                                      0x95, 0x40, 0x09, 0x02, 0x91, 0x02,  // 64-byte output
                                      0x95, 0x27, 0x09, 0x03, 0xB1, 0x02,  // 39-byte feature
                                      0xC0};
  const auto d = Parse(bytes);
  EXPECT_FALSE(d.uses_report_ids);
  EXPECT_EQ(d.caps.report_byte_length, (std::array<uint16_t, 3>{65, 65, 40}));
  EXPECT_EQ(d.value_caps[2][0].report_id, 0);
  EXPECT_EQ(d.caps.number_value_caps[2], 1);
}

TEST(DescriptorParserTest, LongestReportOfAKindGivesTheLength) {
  // The report size of 8 bits is a global item, so it is given once and holds for all three
  // reports. Report 0x87 comes first but is not the longest; 0x96 0x00 0x01 is the little-endian
  // count 256, hence the length 257.
  const std::vector<uint8_t> bytes = {
      0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08,
      0x85, 0x87, 0x95, 0x27, 0x09, 0x01, 0xB1, 0x02,        // feature 0x87: 39 bytes
      0x85, 0x93, 0x95, 0x10, 0x09, 0x02, 0xB1, 0x02,        // feature 0x93: 16 bytes
      0x85, 0x97, 0x96, 0x00, 0x01, 0x09, 0x03, 0xB1, 0x02,  // feature 0x97: 256 bytes
      0xC0};
  const auto d = Parse(bytes);
  EXPECT_EQ(d.caps.report_byte_length[2], 257);
  ASSERT_EQ(d.value_caps[2].size(), 3u);
  EXPECT_EQ(d.value_caps[2][1].report_id, 0x93);
  EXPECT_EQ(d.value_caps[2][2].data_index, 2);
}

TEST(DescriptorParserTest, SeveralUsagesSplitAVariableItem) {
  // Three usages on four 16-bit fields: the last usage takes the remaining two fields.
  const std::vector<uint8_t> bytes = {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31,
                                      0x09, 0x32, 0x75, 0x10, 0x95, 0x04, 0x81, 0x02, 0xC0};
  const auto d = Parse(bytes);
  ASSERT_EQ(d.value_caps[0].size(), 3u);
  EXPECT_EQ(d.value_caps[0][0].report_count, 1);
  EXPECT_EQ(d.value_caps[0][2].report_count, 2);
  // The first two usages take one 16-bit field each, so the third starts at bit 32. Four fields
  // make 8 bytes, 9 with the ID byte.
  EXPECT_EQ(d.value_caps[0][2].bit_offset, 32u);
  EXPECT_EQ(d.caps.report_byte_length[0], 9);
}

// One descriptor that must be refused. The name becomes part of the test's name, so it has to be
// unique and use only letters, digits and underscores.
struct MalformedCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

class MalformedDescriptorTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedDescriptorTest, IsRefusedWithAReason) {
  const auto result = hid::ParseReportDescriptor(GetParam().bytes);
  EXPECT_FALSE(result.data);
  EXPECT_NE(result.error.find("malformed report descriptor"), std::string::npos);
}

// Builds head, then unit repeated the given number of times, then tail. The head is taken by value
// and grown in place, so the caller's bytes stay as they were.
std::vector<uint8_t> Repeat(std::vector<uint8_t> head, std::vector<uint8_t> unit, int times,
                            std::vector<uint8_t> tail) {
  for (int i = 0; i < times; ++i) head.insert(head.end(), unit.begin(), unit.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Some rows aim at arithmetic: 0x7FFFFFFF fields of 8 bits overflow a 32-bit bit count, and 65535
// fields of 255 bits come to over two million bytes, more than a 16-bit report length can hold. In
// the truncated rows the last item announces more data than follows, such as a long item with 5
// data bytes of which 1 is there.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedDescriptorTest,
    ::testing::Values(
        MalformedCase{"empty", {}}, MalformedCase{"truncated_item", {0x06, 0x00}},
        MalformedCase{"truncated_four_byte_item", {0xA1, 0x01, 0x97, 0x01, 0x02}},
        MalformedCase{"end_without_collection", {0xC0}},
        MalformedCase{"collection_not_closed", {0xA1, 0x01, 0x75, 0x08}},
        MalformedCase{"pop_without_push", {0xB4, 0xA1, 0x01, 0xC0}},
        MalformedCase{"report_id_zero", {0xA1, 0x01, 0x85, 0x00, 0xC0}},
        MalformedCase{"truncated_long_item", {0xA1, 0x01, 0xFE, 0x05, 0x00, 0x01}},
        MalformedCase{"huge_report_count",
                      {0xA1, 0x01, 0x75, 0x08, 0x97, 0xFF, 0xFF, 0xFF, 0x7F, 0x81, 0x02, 0xC0}},
        MalformedCase{"report_too_long",
                      Repeat({0xA1, 0x01, 0x75, 0xFF, 0x96, 0xFF, 0xFF}, {0x81, 0x02}, 1, {0xC0})},
        MalformedCase{"field_too_wide",
                      {0xA1, 0x01, 0x76, 0x00, 0x10, 0x95, 0x01, 0x81, 0x02, 0xC0}},
        MalformedCase{
            "usage_range_reversed",
            {0xA1, 0x01, 0x19, 0x05, 0x29, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00, 0xC0}},
        MalformedCase{"push_too_deep", Repeat({0xA1, 0x01}, {0xA4}, 17, {0xC0})},
        MalformedCase{"collections_too_deep", Repeat({}, {0xA1, 0x01}, 40, {})},
        MalformedCase{"too_many_usages", Repeat({0xA1, 0x01}, {0x09, 0x01}, 1100, {0xC0})}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DescriptorParserTest, RandomAndMutatedBytesNeverCrash) {
  // The fixed seed makes each run use the same inputs, so a failing round can be repeated.
  std::mt19937 rng(1234);
  const std::vector<uint8_t> seed = devsim::BridgeReportDescriptor({});
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> bytes;
    if (round % 2 == 0) {
      bytes.resize(rng() % 96);
      for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    } else {
      bytes = seed;
      // Bytes are overwritten before the cut below because the index is taken modulo the size,
      // which must not be zero. The cut can leave any length from nothing to the whole descriptor.
      for (int flips = 0; flips < 4; ++flips)
        bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
      bytes.resize(rng() % (bytes.size() + 1));
    }
    const auto result = hid::ParseReportDescriptor(bytes);
    // Exactly one of the two must be set: data without an error, or an error without data.
    EXPECT_NE(result.data.has_value(), !result.error.empty());
  }
}

}  // namespace
