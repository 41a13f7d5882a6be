#pragma once

#include <string>

#include "platform/device_session.h"

namespace app_session {

// Takes the device for a terminal tool's whole run as `holder` says, waiting when `wait`.
// False with `error` set: who holds a busy device, or why it cannot be locked.
bool HoldForRun(platform::DeviceSession& session, const platform::LockHolder& holder, bool wait,
                std::string& error);

}  // namespace app_session
