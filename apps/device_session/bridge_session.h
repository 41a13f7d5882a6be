#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/device_session/session_options.h"
#include "platform/device_session.h"

namespace app_session {

// How the updater's waits pass on the simulated device: as fast as the program asks (the
// terminal tool, tests), or in real time, as a real device takes them (a window a person
// follows).
enum class SimTime { kVirtual, kRealTime };

// The firmware updater's device session as the options choose it: the real machine, or the
// simulated bridge answering to `vendor_id`:`product_id`. Null with `error` when the simulated
// device's state folder, a file in it or the trace file cannot be used.
std::unique_ptr<platform::DeviceSession> OpenUpdaterSession(const SessionOptions& options,
                                                            uint16_t vendor_id, uint16_t product_id,
                                                            SimTime time, std::string& error);

}  // namespace app_session
