#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/device_session/session_options.h"
#include "platform/device_session.h"

namespace app_session {

// The exit status of a replay that the program left: it asked for something other than the
// recording holds.
inline constexpr int kExitReplayDiffers = 65;

// `session` as the options want it: with --record, behind a recording into the file (whose
// simulated device has the IDs given); otherwise unchanged. Null with `error` when the
// recording cannot be written; the device has not been touched then.
std::unique_ptr<platform::DeviceSession> WithRecording(
    std::unique_ptr<platform::DeviceSession> session, const SessionOptions& options,
    uint16_t vendor_id, uint16_t product_id, std::string& error);

// The session of --replay FILE: answers from the recording, with --trace's lines written from
// it. A window (`window`) meets the end of the recording as a device that has gone; a terminal
// tool, as a difference. The first difference ends the program with kExitReplayDiffers and a
// message on standard error naming the exchange and both requests. Null with `error` when the
// recording cannot be read or the trace file cannot be written.
std::unique_ptr<platform::DeviceSession> OpenReplaySession(const SessionOptions& options,
                                                           bool window, std::string& error);

// The simulated device's values (name and value of each cell) as the program shows them: from
// the simulated audio device (recorded when the session records), or from the recording being
// replayed. nullopt for a real device.
std::optional<std::vector<std::pair<std::string, uint32_t>>> SimulatedAudioValues(
    platform::DeviceSession& session);

}  // namespace app_session
