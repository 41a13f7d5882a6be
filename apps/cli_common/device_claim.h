#pragma once

#include <string>
#include <vector>

#include "platform/device_lock.h"

namespace cli {

// The terminal tools' use of the device lock (platform/device_lock.h): the simulated device's
// state folder, made ready and locked, or the nodes of a real device. A refused lock gives a
// message that says who holds it and how to wait.
struct DeviceClaim {
  platform::DeviceLock lock;

  // Prepares and locks the state folder `folder`. False with `error` set.
  bool ClaimStateFolder(const std::string& folder, bool wait, std::string& error);
  // Locks the device nodes `nodes` (none: nothing to lock). False with `error` set.
  bool ClaimNodes(const std::vector<std::string>& nodes, bool wait, std::string& error);
};

}  // namespace cli
