#pragma once

#include <string>
#include <vector>

#include "platform/device_session.h"

namespace platform {

// The real machine: hidraw, V4L2 capture nodes, the udev USB tree and real time. A stretch of
// work locks the device nodes of the identities the program looks for.
class SystemSession final : public DeviceSession {
 public:
  // `library_lock_folder`: where the device library keeps its system-wide lock.
  explicit SystemSession(std::string library_lock_folder);

  DeviceBackends Backends() override { return backends_; }
  void SetIdentities(std::vector<DeviceIdentity> identities) override;
  DeviceLockStatus Hold(const LockHolder& holder, const DeviceLockWait& wait,
                        std::string& error) override;
  bool Release(std::string& error) override;
  bool Held() const override { return lock_.Held(); }
  LockHolder BusyHolder() const override { return {}; }
  std::string BusyText() const override;
  std::unique_ptr<DeviceWatch> Watch() override;
  bool Simulated() const override { return false; }
  std::string DataFolder() const override { return {}; }

 private:
  DeviceBackends backends_;
  std::vector<DeviceIdentity> identities_;
  std::string locked_node_;  // the first node of the last Hold, for the busy text
  DeviceLock lock_;
};

}  // namespace platform
