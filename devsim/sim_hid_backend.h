#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/sim_hid_device.h"
#include "platform/hid_backend.h"

namespace devsim {

// The HID interfaces of a simulated machine, listed in the order they were added.
class SimHidBackend final : public platform::HidBackend {
 public:
  // Adds an interface at `path`. The listed IDs are the device's attributes.
  void AddDevice(const std::string& path, std::shared_ptr<SimHidDevice> device);
  // Takes the interface away: it is no longer listed and open connections fail.
  void RemoveDevice(const std::string& path);

  // Failure switches for tests.
  void SetEnumerationFails(bool fails) { enumeration_fails_ = fails; }
  void SetDescriptorUnreadable(const std::string& path, bool unreadable);
  void SetAccessDenied(const std::string& path, bool denied);

  // How often `path` was opened.
  int OpenCount(const std::string& path) const;

  std::optional<std::vector<platform::HidInterfaceInfo>> Enumerate() override;
  platform::HidOpenResult Open(const std::string& path,
                               const platform::HidOpenOptions& options) override;

 private:
  struct Slot {
    std::string path;
    std::shared_ptr<SimHidDevice> device;
    std::shared_ptr<std::atomic<bool>> present;  // shared with the open connections
    bool descriptor_unreadable = false;
    bool access_denied = false;
    int open_count = 0;
  };
  Slot* Find(const std::string& path);

  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  bool enumeration_fails_ = false;
};

}  // namespace devsim
