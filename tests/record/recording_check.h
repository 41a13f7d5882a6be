#pragma once

// Checks a recording field by field with our own reader, and counts its requests with
// Wireshark's tshark when it is installed.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace record_test {

struct RecordingSummary {
  int hid_get_reports = 0;  // GET_REPORT transfers
  int hid_set_reports = 0;  // SET_REPORT transfers
  int uvc_requests = 0;
  int events = 0;
};

// Reads `path` and checks every block (see recording_check.cpp); test failures name what is
// wrong. Returns what it counted.
RecordingSummary CheckRecording(const std::string& path, const std::string& program);

// What tshark decodes of `path`: requests by "hid:0x01", "uvc:0x81", ... and "malformed";
// nullopt when tshark is not installed.
std::optional<std::map<std::string, int>> TsharkRequests(const std::string& path);

}  // namespace record_test
