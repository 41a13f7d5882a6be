/*
 * Exercises hid::RunHidCall, which picks a HID operation by numeric code and works on a shared
 * call block, and hid::PackUsageValues, which packs numbers into report bits. The return value
 * says whether the code was carried out, while the status tells whether the operation succeeded.
 * Device codes go to ProbeConnection, which records what it was handed and answers as the test
 * chose. Usage codes need no device: they work on the report buffer with a parsed descriptor, and
 * one block is reused so that a set can be read back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devsim/sim_hid_device.h"
#include "hid/hid_dispatcher.h"
#include "hid/report_descriptor_parser.h"

namespace {

// Remembers what the dispatcher handed to the device.
class ProbeConnection final : public platform::HidConnection {
 public:
  std::optional<platform::HidAttributes> Attributes() override {
    return platform::HidAttributes{1, 2, 3};
  }
  std::optional<std::vector<uint8_t>> ReportDescriptor() override { return std::nullopt; }
  platform::Status GetInputReport(uint8_t* buffer, size_t size, uint32_t requested) override {
    ++calls;
    // Read before the buffer is filled, so it shows the ID that the dispatcher put there and not
    // the probe's answer.
    first_byte_seen = buffer[0];
    size_seen = size;
    requested_seen = requested;
    for (size_t i = 1; i < size; ++i) buffer[i] = static_cast<uint8_t>(i);
    return Answer();
  }
  platform::Status SetOutputReport(const uint8_t* report, size_t length) override {
    ++calls;
    sent.assign(report, report + length);
    return Answer();
  }
  platform::Status GetFeatureReport(uint8_t*, size_t, uint32_t) override {
    ++calls;
    return Answer();
  }
  platform::Status SetFeatureReport(const uint8_t*, size_t) override {
    ++calls;
    return Answer();
  }
  // Gives each report call the same outcome, so a test can switch the whole device to refusing
  // with one flag.
  platform::Status Answer() const {
    return answer ? platform::Status() : platform::Status::Failure(platform::ErrorCause::kRefused);
  }

  bool answer = true;
  int calls = 0;
  uint8_t first_byte_seen = 0;
  size_t size_seen = 0;
  uint32_t requested_seen = 0;
  std::vector<uint8_t> sent;
};

TEST(DispatcherTest, GetInputReportStampsReportIdAndPassesRequestedLength) {
  ProbeConnection probe;
  std::vector<uint8_t> buffer(8, 0);
  hid::HidCallBlock block;
  block.device = &probe;
  block.report_id = 5;
  block.report = buffer.data();
  block.report_capacity = 8;
  // The length and the capacity do different jobs: the device is asked for 0x0740, or 1856 bytes,
  // while the capacity of 8 limits what is written.
  block.report_length = 0x0740;  // sub-command in the high byte, larger than the buffer
  hid::HidCallStatus status;
  // A leftover value, to show that a successful call resets the field.
  status.failed = 7;
  EXPECT_EQ(hid::RunHidCall(9, block, status), 1u);
  EXPECT_EQ(status.failed, 0u);
  EXPECT_EQ(probe.first_byte_seen, 5);
  EXPECT_EQ(probe.requested_seen, 0x0740u);
  EXPECT_EQ(probe.size_seen, 8u) << "no more than the buffer is kept";
}

TEST(DispatcherTest, RefusedReportIsCarriedOutButFailed) {
  ProbeConnection probe;
  probe.answer = false;
  std::vector<uint8_t> buffer(4, 0);
  hid::HidCallBlock block;
  block.device = &probe;
  block.report = buffer.data();
  block.report_capacity = block.report_length = 4;
  hid::HidCallStatus status;
  // The return value 1 means only that the code is known and was run; the refusal shows up in the
  // status.
  EXPECT_EQ(hid::RunHidCall(10, block, status), 1u);
  EXPECT_EQ(status.failed, 1u);
  EXPECT_EQ(hid::RunHidCall(9, block, status), 1u);
  EXPECT_EQ(status.failed, 1u);
}

TEST(DispatcherTest, UnassignedCodesDoNothing) {
  ProbeConnection probe;
  hid::HidCallBlock block;
  block.device = &probe;
  // An unassigned code returns 0 without marking a failure, and the probe's call count proves that
  // the device was left alone.
  for (uint32_t code : {0u, 2u, 3u, 4u, 45u, 49u, 52u, 60u}) {
    hid::HidCallStatus status;
    EXPECT_EQ(hid::RunHidCall(code, block, status), 0u) << code;
    EXPECT_EQ(status.failed, 0u);
  }
  EXPECT_EQ(probe.calls, 0);
}

TEST(DispatcherTest, AttributesComeAsATwelveByteList) {
  ProbeConnection probe;
  hid::HidCallBlock block;
  block.device = &probe;
  hid::HidCallStatus status;
  ASSERT_EQ(hid::RunHidCall(6, block, status), 1u);
  // The layout is that of HIDD_ATTRIBUTES on Windows: a 4-byte size, then vendor, product and
  // version as 16-bit fields at offsets 4, 6 and 8, padded to 12 bytes.
  ASSERT_EQ(block.list.size(), 12u);
  EXPECT_EQ(block.list[0], 12);
  EXPECT_EQ(block.list[4], 1);
  EXPECT_EQ(block.list[6], 2);
  EXPECT_EQ(block.list[8], 3);
}

TEST(DispatcherTest, UsageValuesRoundTripThroughAReport) {
  const auto parsed = hid::ParseReportDescriptor(devsim::MouseDescriptor());
  ASSERT_TRUE(parsed.data);
  std::vector<uint8_t> report(parsed.data->caps.report_byte_length[0], 0);
  hid::HidCallBlock block;
  // The block only points at the parsed descriptor, so the parse result must outlive the calls.
  block.preparsed = &*parsed.data;
  block.report_type = 0;
  block.usage_page = 0x01;
  block.usage = 0x31;  // Y
  block.report = report.data();
  block.report_capacity = block.report_length = static_cast<uint32_t>(report.size());
  block.value = 0x85;
  hid::HidCallStatus status;
  ASSERT_EQ(hid::RunHidCall(41, block, status), 1u);
  EXPECT_EQ(status.hidp_status, hid::kHidpStatusSuccess);
  // Y lies at bit 16 of the data, which is byte 3 once the ID byte in front is counted.
  EXPECT_EQ(report, (std::vector<uint8_t>{0, 0, 0, 0x85}));
  // Cleared so that the value can only come from the read. It returns as the raw 0x85, not
  // sign-extended, although the axis is signed.
  block.value = 0;
  ASSERT_EQ(hid::RunHidCall(33, block, status), 1u);
  EXPECT_EQ(block.value, 0x85u);

  block.usage = 0x38;  // wheel: not in this mouse
  ASSERT_EQ(hid::RunHidCall(33, block, status), 1u);
  EXPECT_EQ(status.failed, 1u);
  EXPECT_EQ(status.hidp_status, hid::kHidpStatusUsageNotFound);
  // Back to a usage that exists, so the short length, 2 instead of 4, is the only reason left to
  // fail.
  block.usage = 0x30;
  block.report_length = 2;
  ASSERT_EQ(hid::RunHidCall(33, block, status), 1u);
  EXPECT_EQ(status.hidp_status, hid::kHidpStatusInvalidReportLength);
}

TEST(DispatcherTest, UsageValueArraySetPacksTheCallersValues) {
  // A vendor report with one 4-bit value array of 3 fields.
  const std::vector<uint8_t> descriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x09,
                                           0x02, 0x75, 0x04, 0x95, 0x03, 0x91, 0x02, 0x75,
                                           0x04, 0x95, 0x01, 0x91, 0x01, 0xC0};
  const auto parsed = hid::ParseReportDescriptor(descriptor);
  ASSERT_TRUE(parsed.data) << parsed.error;
  // Three 4-bit fields and 4 bits of padding make 2 bytes, plus the ID byte.
  std::vector<uint8_t> report(3, 0);
  hid::HidCallBlock block;
  block.preparsed = &*parsed.data;
  block.report_type = 1;
  block.usage_page = 0xFF00;
  block.usage = 2;
  block.report = report.data();
  block.report_capacity = block.report_length = 3;
  const uint32_t values[] = {0x1F, 0x2, 0x3};
  block.list.assign(reinterpret_cast<const uint8_t*>(values),
                    reinterpret_cast<const uint8_t*>(values) + 12);
  // Counts the values, not the 12 bytes that they take up in the list.
  block.list_length = 3;
  hid::HidCallStatus status;
  ASSERT_EQ(hid::RunHidCall(44, block, status), 1u);
  // The field count comes back in the low 16 bits and the bit size in the high 16. The list now
  // holds the packed bytes in place of the caller's numbers: 0x1F is cut to 0xF, 0x2 fills the
  // upper half of that byte, and 0x3 starts the next.
  EXPECT_EQ(block.value, 3u | (4u << 16));
  EXPECT_EQ(block.list, (std::vector<uint8_t>{0x2F, 0x03}));
  EXPECT_EQ(report, (std::vector<uint8_t>{0x00, 0x2F, 0x03}));
  ASSERT_EQ(hid::RunHidCall(34, block, status), 1u);
  EXPECT_EQ(block.list, (std::vector<uint8_t>{0x2F, 0x03}));
}

// The values to pack, the field width in bits and the number of fields, then the expected bytes
// and error code, where 0 means success.
struct PackCase {
  std::vector<uint32_t> values;
  uint32_t bit_size;
  uint32_t report_count;
  std::vector<uint8_t> bytes;
  uint32_t error;
};

class PackUsageValuesTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackUsageValuesTest, Packs) {
  const PackCase& c = GetParam();
  const hid::PackedUsageValues packed = hid::PackUsageValues(c.values, c.bit_size, c.report_count);
  EXPECT_EQ(packed.bytes, c.bytes);
  EXPECT_EQ(packed.error, c.error);
}

// Fields are filled from the lowest bit up. In the 12-bit row 0xABC gives 0xBC and leaves 0xA for
// the low half of the next byte, whose high half takes the 3 of 0x123, giving 0x3A and then 0x12.
// The last row asks for 0x40000000 fields of 4 bytes, which is 4 GiB and wraps to 0 in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, PackUsageValuesTest,
    ::testing::Values(PackCase{{0x1F, 0x2, 0x3}, 4, 3, {0x2F, 0x03}, 0},
                      PackCase{{0xABC, 0x123}, 12, 2, {0xBC, 0x3A, 0x12}, 0},
                      PackCase{{1, 2, 3, 4}, 8, 2, {0x01, 0x02}, 0},  // extra values ignored
                      PackCase{{0xFFFFFFFF}, 32, 1, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
                      PackCase{{1}, 8, 3, {0x01, 0x00, 0x00}, 0},  // fewer values than fields
                      PackCase{{1, 2}, 8, 0, {}, 87},              // no fields: no bytes, no marker
                      PackCase{{1}, 32, 0x40000000, {}, 14}));     // too large to allocate

}  // namespace
