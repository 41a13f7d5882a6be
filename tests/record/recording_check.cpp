/*
 * Checks a recording in one pass over its blocks, and counts its requests a second way through
 * tshark. The section and interface blocks are checked first; then each packet block is decoded
 * and matched against a map of open transfers, where a submission adds an entry and its completion
 * removes it. Class requests are checked and counted at submission, so a transfer that later fails
 * still counts. Custom blocks must decode as session events. Problems are reported as test
 * failures, and the counts go back to the caller.
 */
#include "tests/record/recording_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "record/pcapng_format.h"
#include "record/pcapng_reader.h"
#include "record/session_events.h"
#include "record/usb_packet.h"
#include "tests/cli/cli_process.h"

namespace record_test {
namespace {

using record::UsbEvent;

// An ASSERT that fails leaves only this helper; the caller goes on to the other blocks. A result
// of 0 from rfind with position 0 means that the text starts with the given prefix.
void CheckSection(const record::PcapngBlock& block, const std::string& program) {
  ASSERT_EQ(block.kind, record::PcapngBlockKind::kSection);
  ASSERT_EQ(block.comments.size(), 2u);
  // The space after the name keeps a longer name with the same beginning from matching.
  EXPECT_EQ(block.comments[0].rfind("Recorded by " + program + " ", 0), 0u) << block.comments[0];
  EXPECT_NE(block.comments[1].find("Command line: "), std::string::npos);
  EXPECT_NE(block.comments[1].find(program), std::string::npos);
  EXPECT_EQ(block.application.rfind(program, 0), 0u);
}

// A class request of ours: HID reports to interface 0, UVC requests to the video control
// interface with a unit in wIndex's high byte.
void CheckClassRequest(const UsbEvent& submit, RecordingSummary& summary) {
  // Needs a submission with a setup packet, which CheckPacket asserts before it calls here.
  const record::UsbSetup& setup = *submit.setup;
  const bool hid_get = setup.request_type == 0xA1 && setup.request == record::kHidGetReport;
  const bool hid_set = setup.request_type == 0x21 && setup.request == record::kHidSetReport;
  if (hid_get || hid_set) {
    // The high byte of wValue is the report type: 1 input, 2 output, 3 feature. For 0x030B that is
    // type 3, and the low byte 0x0B is the report id, which a SET_REPORT repeats as its first data
    // byte.
    const int report_type = setup.value >> 8;
    EXPECT_TRUE(report_type >= 1 && report_type <= 3) << report_type;
    EXPECT_EQ(setup.index, 0u);
    if (hid_set) {
      ASSERT_FALSE(submit.data.empty());
      EXPECT_EQ(submit.data[0], setup.value & 0xFF);
      EXPECT_EQ(submit.data.size(), setup.length);
    }
    (hid_get ? summary.hid_get_reports : summary.hid_set_reports)++;
    return;
  }
  // Whatever is not a HID report request must be one of these UVC requests. A wIndex of 0x0401
  // passes as unit 4 on interface 1; wValue holds the selector in its high byte, so its low byte
  // is 0.
  EXPECT_TRUE(setup.request == record::kUvcSetCur || setup.request == record::kUvcGetCur ||
              setup.request == record::kUvcGetLen || setup.request == record::kUvcGetInfo);
  EXPECT_EQ(setup.index & 0xFF, 1u);
  EXPECT_NE(setup.index >> 8, 0u);
  EXPECT_EQ(setup.value & 0xFF, 0u);
  ++summary.uvc_requests;
}

void CheckPacket(const record::PcapngBlock& block, std::map<uint64_t, UsbEvent>& open,
                 bool& descriptors_seen, RecordingSummary& summary) {
  std::string error;
  const std::optional<UsbEvent> event = record::DecodeUsbEvent(block.data, error);
  ASSERT_TRUE(event) << error;
  EXPECT_EQ(block.original_length, block.data.size());
  if (event->type == record::UsbEventType::kSubmit) {
    ASSERT_TRUE(event->setup);
    EXPECT_EQ(event->status, -115);  // -EINPROGRESS
    // The id must be free among the open transfers only. It may come again after its completion,
    // which erases the entry. Descriptor requests are entered too, so they also need a completion.
    EXPECT_TRUE(open.emplace(event->urb_id, *event).second) << "URB id used twice";
    if (!event->setup->IsClassRequest()) {
      EXPECT_EQ(event->setup->request, record::kGetDescriptor);
      descriptors_seen = true;
      return;
    }
    EXPECT_TRUE(descriptors_seen) << "a class request before the device's descriptors";
    CheckClassRequest(*event, summary);
    return;
  }
  const auto submitted = open.find(event->urb_id);
  ASSERT_NE(submitted, open.end()) << "a completion without its submission";
  // A completion must agree with its submission on address and direction, not just on the id.
  EXPECT_EQ(submitted->second.address, event->address);
  EXPECT_EQ(submitted->second.device_to_host, event->device_to_host);
  EXPECT_LE(event->status, 0);
  // Only a successful transfer towards the host brings data with its completion; data sent to the
  // device is in the submission.
  if (!event->device_to_host || event->status != 0) {
    EXPECT_TRUE(event->data.empty());
  }
  open.erase(submitted);
}

}  // namespace

RecordingSummary CheckRecording(const std::string& path, const std::string& program) {
  RecordingSummary summary;
  std::string error;
  const auto bytes = record::ReadWholeFile(path, size_t{1} << 30, error);
  // ADD_FAILURE with a return, because the ASSERT macros work only in functions that return void.
  if (!bytes) {
    ADD_FAILURE() << error;
    return summary;
  }
  const auto contents = record::ReadPcapng(*bytes, error);
  // The size check also guards the access to blocks 0 and 1 below.
  if (!contents || contents->blocks.size() < 3) {
    ADD_FAILURE() << "not read: " << error;
    return summary;
  }
  CheckSection(contents->blocks[0], program);
  EXPECT_EQ(contents->blocks[1].kind, record::PcapngBlockKind::kInterface);
  EXPECT_EQ(contents->blocks[1].link_type, record::pcapng::kLinkTypeUsbLinuxMmapped);
  std::map<uint64_t, UsbEvent> open;
  bool descriptors_seen = false;
  for (const record::PcapngBlock& block : contents->blocks) {
    if (block.kind == record::PcapngBlockKind::kPacket) {
      CheckPacket(block, open, descriptors_seen, summary);
    } else if (block.kind == record::PcapngBlockKind::kCustom) {
      EXPECT_EQ(block.pen, record::pcapng::kCustomPen);
      EXPECT_FALSE(block.copyable);
      // The first four bytes are the magic in front of the event. The size is tested first because
      // subspan must not start past the end.
      EXPECT_TRUE(block.data.size() >= 4 &&
                  record::DecodeEvent(std::span(block.data).subspan(4), error))
          << error;
      ++summary.events;
    }
  }
  // Entries left here are submissions whose completion never came.
  EXPECT_TRUE(open.empty()) << open.size() << " transfers never completed";
  return summary;
}

std::optional<std::map<std::string, int>> TsharkRequests(const std::string& path) {
  const char* tshark = "/usr/bin/tshark";
  if (::access(tshark, X_OK) != 0) return std::nullopt;
  // Each packet gives one line with the fields in the order asked for, and a field that the packet
  // lacks stays empty.
  const cli_test::Finished run = cli_test::RunToEnd(
      {tshark, "-r", path, "-T", "fields", "-E", "separator=,", "-e", "usbhid.setup.bRequest", "-e",
       "usbvideo.setup.bRequest", "-e", "_ws.malformed", "-e", "_ws.expert.severity"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::map<std::string, int> counts;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string hid, uvc, malformed, severity;
    std::getline(fields, hid, ',');
    std::getline(fields, uvc, ',');
    std::getline(fields, malformed, ',');
    std::getline(fields, severity, ',');
    // A line that starts with 0x09 adds one to "hid:0x09"; a packet with neither request adds to
    // neither count.
    if (!hid.empty()) ++counts["hid:" + hid];
    if (!uvc.empty()) ++counts["uvc:" + uvc];
    if (!malformed.empty()) ++counts["malformed"];
  }
  return counts;
}

}  // namespace record_test
