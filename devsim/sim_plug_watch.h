#pragma once

#include <string>
#include <vector>

#include "platform/device_session.h"
#include "platform/linux/unique_fd.h"

namespace devsim {

// Arrival and removal notices of the simulated device: an inotify watch on its state folder
// that reports each change of the "plugged" file's state (1 to 0: removed, 0 to 1: arrived),
// as `burnbox-cli --simulate plug|unplug` writes it.
class SimPlugWatch final : public platform::DeviceWatch {
 public:
  // `plugged` is the state the program starts from (a device started unplugged by its profile
  // arrives when the file next says plugged).
  SimPlugWatch(std::string sim_dir, bool plugged);

  int Fd() const override { return fd_.valid() ? fd_.get() : -1; }
  std::vector<platform::DeviceNotice> Take() override;

 private:
  std::string sim_dir_;
  bool plugged_ = true;
  platform::UniqueFd fd_;
};

}  // namespace devsim
