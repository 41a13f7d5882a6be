#pragma once

// A recording read back as the steps a program took: its events and its class-request control
// transfers (each submission with its completion and exact status), in the order the program
// made them. The recording's own descriptor transfers are not steps.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/session_events.h"
#include "record/usb_packet.h"

namespace record {

struct ReplayStep {
  bool transfer = false;
  SessionEvent event;  // events
  // Transfers: the submission, the completion and the status of the answer.
  UsbEvent submit;
  UsbEvent complete;
  platform::Status status;
};

struct ReplayScript {
  std::string program;     // the program that recorded it
  bool simulated = false;  // whether it recorded the simulated device
  bool has_hid = true;
  bool has_video = false;
  bool has_usb = true;
  std::vector<ReplayStep> steps;
};

// The script of a recording's bytes; nullopt with `error` when they are not a recording of
// these programs or are malformed. A transfer that was never completed (the recording was cut
// off) ends the script.
std::optional<ReplayScript> ParseReplayScript(std::span<const uint8_t> file, std::string& error);

// The script of the recording at `path`.
std::optional<ReplayScript> LoadReplayScript(const std::string& path, std::string& error);

// A transfer as the program asked for it, in the trace's words where it is a HID report
// ("set-feature id=02 len=32 02 0a ..."); at most `max_bytes` data bytes are shown.
std::string DescribeTransfer(const UsbEvent& submit, size_t max_bytes = 16);

}  // namespace record
