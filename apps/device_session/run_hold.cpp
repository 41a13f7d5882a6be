/*
 * Locks the device through the session and turns each outcome into true, or false with a message
 * to show.
 */
#include "apps/device_session/run_hold.h"

namespace app_session {

bool HoldForRun(platform::DeviceSession& session, const platform::LockHolder& holder, bool wait,
                std::string& error) {
  platform::DeviceLockWait how;
  how.wait = wait;
  switch (session.Hold(holder, how, error)) {
    case platform::DeviceLockStatus::kHeld:
      return true;
    case platform::DeviceLockStatus::kBusy:
      error = session.BusyText();
      return false;
    case platform::DeviceLockStatus::kStopped:
      error = "stopped while waiting for the device";
      return false;
    case platform::DeviceLockStatus::kFailed:
      break;
  }
  // Only kFailed gets here. A reason given by Hold() is kept, and the general text fills in when
  // there is none.
  if (error.empty()) error = "the device cannot be locked";
  return false;
}

}  // namespace app_session
