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

// What the command routines work on: the open bridge, its staging buffers and the debug
// channel. Owned by the program's context; used by one thread at a time.
struct BridgeDevice {
  hid::HidDeviceRecord record;
  StagingBuffers staging;
  platform::DebugSink* debug = nullptr;
  // The cause of the most recent failure the routines saw (an exchange with the bridge, or a
  // check of what it answered); callers clear it before a step whose failure they want to
  // explain. It is what the user is told about.
  std::optional<platform::ErrorCause> last_failure;

  void Debug(const char* line) const {
    if (debug != nullptr) debug->Write(line);
  }
  void NoteFailure(platform::ErrorCause cause) { last_failure = cause; }
  // A report call's failure; a call that gave no reason counts as refused.
  void NoteFailure(std::optional<platform::ErrorCause> reported) {
    last_failure = reported.value_or(platform::ErrorCause::kRefused);
  }
};

// Creates the three staging buffers from the output value controls of the open record. Writes
// "Error initializing flash and RW buffer\n" and returns false when the device has fewer than
// three output value controls; writes "Error allocating memory\n" for a buffer that cannot be
// made and goes on.
bool SetUpStagingBuffers(BridgeDevice& device);

}  // namespace bridge
