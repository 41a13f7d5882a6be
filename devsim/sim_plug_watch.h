#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device_session.h"
#include "platform/linux/unique_fd.h"

namespace devsim {

// Arrival and removal notices of the simulated device: an inotify watch on its state folder
// that reports each change of the "plugged" file's state (1 to 0: removed, 0 to 1: arrived),
// as `burnbox-cli --simulate plug|unplug` writes it. Only a change of that file counts: a
// program that starts unplugged by its profile on a folder without the file (which reads as
// plugged) stays unplugged while other programs write the folder's other files, and sees the
// first plug when the file is written.
class SimPlugWatch final : public platform::DeviceWatch {
 public:
  // `plugged` is the state the program starts from (a device started unplugged by its profile
  // arrives when the file next says plugged).
  SimPlugWatch(std::string sim_dir, bool plugged);

  int Fd() const override { return fd_.valid() ? fd_.get() : -1; }
  std::vector<platform::DeviceNotice> Take() override;

 private:
  // The plug file as last looked at: its inode, change time and size (all 0: missing).
  struct Stamp {
    uint64_t inode = 0;
    int64_t changed_ns = 0;
    int64_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp PlugFileStamp() const;

  std::string sim_dir_;
  bool plugged_ = true;
  Stamp stamp_;
  platform::UniqueFd fd_;
};

}  // namespace devsim
