#pragma once

// Backends that pass every call to the backends they stand in front of, unchanged, and write
// each call and its answer into a recording: the HID reports and extension-unit requests as USB
// control transfers, everything else as events.

#include <atomic>
#include <memory>

#include "platform/device_session.h"
#include "record/recorder.h"
#include "record/usb_targets.h"

namespace record {

// What the recording backends of one session share.
struct RecordingContext {
  std::shared_ptr<Recorder> recorder;
  std::shared_ptr<UsbTargets> targets;
  std::atomic<uint32_t> next_handle{1};  // connections and filters, in the order opened
};

// The capture filters' recording backend (recording_video.cpp).
std::shared_ptr<platform::VideoBackend> RecordingVideoBackend(
    std::shared_ptr<platform::VideoBackend> inner, std::shared_ptr<RecordingContext> context);

// The session's backends with each one that is there put behind its recording backend.
platform::DeviceBackends RecordingBackends(const platform::DeviceBackends& inner,
                                           const std::shared_ptr<RecordingContext>& context);

}  // namespace record
