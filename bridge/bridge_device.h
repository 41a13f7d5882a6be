#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "hid/hid_device_record.h"
#include "platform/debug_sink.h"
#include "platform/device_error.h"

namespace bridge {

// One staging buffer per output control, each the control's ReportCount + 1 bytes.
struct StagingBuffers {
  std::vector<uint8_t> flash_buffer;
  std::vector<uint8_t> cmd_buffer;
  std::vector<uint8_t> iic_buffer;

  bool Ready() const { return !flash_buffer.empty() && !cmd_buffer.empty() && !iic_buffer.empty(); }
  void Release() { *this = StagingBuffers{}; }
};

// Why an exchange with the bridge, or a check of what it answered, failed: the cause the user
// is told about.
enum class FailureCause {
  kNone,
  kRefused,        // the device refused a report
  kDeviceGone,     // the device was unplugged (or its node went away)
  kTimedOut,       // the device did not answer in time
  kInvalidAnswer,  // the device answered, but not with what was expected (a read-back differs)
};

// The cause of a report call that failed, from the platform's reason (none: refused).
FailureCause CauseOf(std::optional<platform::ErrorCause> error);

// What the command routines work on: the open bridge, its staging buffers and the debug
// channel. Owned by the program's context; used by one thread at a time.
struct BridgeDevice {
  hid::HidDeviceRecord record;
  StagingBuffers staging;
  platform::DebugSink* debug = nullptr;
  // The cause of the most recent failure the routines saw; callers clear it before a step
  // whose failure they want to explain.
  FailureCause last_failure = FailureCause::kNone;

  void Debug(const char* line) const {
    if (debug != nullptr) debug->Write(line);
  }
  void NoteFailure(FailureCause cause) { last_failure = cause; }
};

// Creates the three staging buffers from the output value controls of the open record. Writes
// "Error initializing flash and RW buffer\n" and returns false when the device has fewer than
// three output value controls; writes "Error allocating memory\n" for a buffer that cannot be
// made and goes on.
bool SetUpStagingBuffers(BridgeDevice& device);

}  // namespace bridge
