#pragma once

// Backends that answer from a recording through a Replayer: what the system listed, what
// opening a device gave, and every transfer's answer and status, as recorded.

#include <memory>

#include "platform/device_session.h"
#include "record/replayer.h"

namespace record {

// The backends the recorded session had, each answering from `replayer`.
platform::DeviceBackends ReplayBackends(const std::shared_ptr<Replayer>& replayer,
                                        std::shared_ptr<platform::Clock> clock);

// The video backend (replay_video.cpp).
std::shared_ptr<platform::VideoBackend> ReplayVideoBackend(std::shared_ptr<Replayer> replayer);

}  // namespace record
