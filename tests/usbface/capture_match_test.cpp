/*
 * Compares two lists of captured USB control transfers, one called ours and one the kernel's, and
 * checks that the first difference is named in words. A helper builds the transfers by hand, and a
 * capture without interfaces must be refused with an error.
 */
#include "usbface/capture_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/pcapng_reader.h"

namespace {

using usbface::CapturedTransfer;

CapturedTransfer Get(uint8_t id, std::vector<uint8_t> answer) {
  CapturedTransfer transfer;
  transfer.setup = record::HidGetReportSetup(record::kHidReportInput, id, 0, 64);
  transfer.received = std::move(answer);
  transfer.completed = true;
  return transfer;
}

TEST(CaptureMatchTest, FirstDifferenceNamesTheTransferAndWhatDiffers) {
  const std::vector<CapturedTransfer> ours = {Get(2, {1, 2}), Get(3, {4})};
  struct Case {
    const char* what;
    std::vector<CapturedTransfer> kernel;
    std::string expected;  // a part of the sentence; empty: no difference
  };
  // A stalled transfer carries no data and the status -32, which is EPIPE on Linux.
  CapturedTransfer stalled = Get(3, {});
  stalled.status = -32;
  // Transfers are counted from 1 in the sentence. In wValue 0101 the high byte is the input report
  // type and the low byte the ID.
  const Case cases[] = {
      {"the same", ours, ""},
      {"other data", {Get(2, {1, 2}), Get(3, {5})}, "transfer 2: "},
      {"another request", {Get(2, {1, 2}), Get(1, {4})}, "wValue 0101"},
      {"another outcome", {Get(2, {1, 2}), stalled}, "status 0 in ours, -32"},
      {"one more", {Get(2, {1, 2}), Get(3, {4}), Get(3, {4})}, "ours holds 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string difference = usbface::FirstDifference(ours, c.kernel);
    if (c.expected.empty()) {
      EXPECT_EQ(difference, "");
    } else {
      EXPECT_NE(difference.find(c.expected), std::string::npos) << difference;
    }
  }
}

TEST(CaptureMatchTest, AFileWithoutInterfacesIsNoCapture) {
  std::string error;
  EXPECT_FALSE(usbface::ClassTransfers(record::PcapngContents{}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
