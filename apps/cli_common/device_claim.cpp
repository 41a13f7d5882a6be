/*
 * Turns a lock attempt on a simulated or real device into true, or false with a message. Both
 * claims fill in the wait setting, ask the shared lock member and hand its status to one helper,
 * which words the refusal.
 */
#include "apps/cli_common/device_claim.h"

#include "devsim/sim_state_files.h"

namespace cli {
namespace {

bool Outcome(platform::DeviceLockStatus status, const std::string& what,
             const platform::LockHolder& holder, std::string& error) {
  switch (status) {
    case platform::DeviceLockStatus::kHeld:
      return true;
    case platform::DeviceLockStatus::kBusy:
      error = platform::DeviceBusyText(what, holder);
      return false;
    case platform::DeviceLockStatus::kStopped:
      error = "stopped while waiting for " + what;
      return false;
    case platform::DeviceLockStatus::kFailed:
      break;
  }
  // Keeps a more exact reason already in `error`; the general text only fills an empty one.
  if (error.empty()) error = what + " cannot be locked";
  return false;
}

}  // namespace

bool DeviceClaim::ClaimStateFolder(const std::string& folder, bool wait, std::string& error) {
  // Preparation comes before the lock, so a failure here returns with its own error and no lock
  // attempted.
  if (!devsim::PrepareStateFolder(folder, error)) return false;
  platform::DeviceLockWait how;
  how.wait = wait;
  const platform::DeviceLockStatus status = lock.LockStateFolder(folder, how, error);
  return Outcome(status, "the simulated device in " + folder, lock.Holder(), error);
}

bool DeviceClaim::ClaimNodes(const std::vector<std::string>& nodes, bool wait, std::string& error) {
  platform::DeviceLockWait how;
  how.wait = wait;
  const platform::DeviceLockStatus status = lock.LockNodes(nodes, how, error);
  std::string what = "the capture device";
  // Only the first node is named, however many are locked.
  if (!nodes.empty()) what += " (" + nodes.front() + ")";
  return Outcome(status, what, {}, error);
}

}  // namespace cli
