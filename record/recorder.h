#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "record/pcapng_writer.h"
#include "record/session_events.h"
#include "record/usb_targets.h"

namespace record {

// What the first block of a recording says about the run.
struct RecordingHeader {
  std::string program;
  std::string version;
  std::string command_line;
  bool simulated = false;
};

// One control transfer as the program asked for it.
struct TransferRequest {
  UsbTarget target;
  UsbSetup setup;
  std::vector<uint8_t> out;    // host to device: the data sent
  uint32_t buffer_length = 0;  // device to host: the bytes the program's buffer takes
};

// Writes a recording: the header, each device's descriptors before its first transfer, the
// transfers and the events, in the order they happen. Safe to use from several threads. A
// write that fails ends the writing (the program goes on as it would without the recording);
// Written() then says so.
class Recorder {
 public:
  // Creates the file and writes the header; null with `error` when it cannot be written.
  static std::unique_ptr<Recorder> Create(const std::string& path, const RecordingHeader& header,
                                          std::string& error);

  // Writes the descriptors of the device of `info` unless they are in the file already.
  void Describe(const UsbTargetInfo& info);
  void Event(const SessionEvent& event);
  // The submission of a transfer; returns its URB id for the completion.
  uint64_t Submit(const TransferRequest& request);
  // The completion: `status` of the device's answer and, for a read, the bytes received.
  void Complete(uint64_t urb_id, const TransferRequest& request, const platform::Status& status,
                std::span<const uint8_t> in);
  // Everything written so far reached the file; false with `error` when not.
  bool Written(std::string& error);

 private:
  explicit Recorder(std::unique_ptr<PcapngWriter> writer) : writer_(std::move(writer)) {}
  void WritePair(const UsbDeviceAddress& address, const UsbSetup& setup,
                 std::span<const uint8_t> answer);
  void WriteEvent(const SessionEvent& event);

  std::mutex mutex_;
  std::unique_ptr<PcapngWriter> writer_;
  uint64_t next_urb_id_ = 1;
  std::set<std::pair<uint16_t, uint8_t>> described_;
};

// Microseconds since the epoch, for time stamps.
uint64_t WallClockMicros();

// The errno a USB completion of `status` carries (negative; 0 for success).
int32_t UsbStatusOf(const platform::Status& status);

}  // namespace record
