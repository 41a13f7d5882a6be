#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_session.h"
#include "record/replayer.h"

namespace record {

// A device session that answers from a recording instead of a device: no lock, no device
// notices, and virtual time, so that the waits of a long update pass at once. It is simulated
// when the recorded session was, so that the program takes the same paths.
class ReplaySession final : public platform::DeviceSession {
 public:
  explicit ReplaySession(std::shared_ptr<Replayer> replayer);

  platform::DeviceBackends Backends() override { return backends_; }
  void SetIdentities(std::vector<platform::DeviceIdentity>) override {}
  platform::DeviceLockStatus Hold(const platform::LockHolder&, const platform::DeviceLockWait&,
                                  std::string&) override;
  bool Release(std::string&) override;
  bool Held() const override { return held_; }
  platform::LockHolder BusyHolder() const override { return {}; }
  std::string BusyText() const override { return {}; }
  std::unique_ptr<platform::DeviceWatch> Watch() override;
  bool Simulated() const override { return replayer_->Script().simulated; }
  // Copies of the device's data go where a real device's go: the user's own folder.
  std::string DataFolder() const override { return {}; }

  Replayer& Replay() { return *replayer_; }
  // The simulated device's values as the recorded program read them; nullopt when the
  // recording has them not at this point.
  std::optional<std::vector<std::pair<std::string, uint32_t>>> SimulatedValues();

 private:
  std::shared_ptr<Replayer> replayer_;
  platform::DeviceBackends backends_;
  bool held_ = false;
};

}  // namespace record
