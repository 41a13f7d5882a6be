/*
 * Offers simulated HID devices by path through the platform's HID interface. Each slot shares its
 * device and a presence flag with the connections opened from it, so RemoveDevice can clear the
 * flag and make those connections fail as gone. The backend's mutex guards the slots, while
 * connections work without it, which is why the flag is atomic.
 */
#include "devsim/sim_hid_backend.h"

#include <algorithm>

namespace devsim {
namespace {

// Owns shares of the device and the flag, so it stays usable after its slot is erased. The
// unreadable setting is copied at opening, so a later SetDescriptorUnreadable affects only new
// connections.
class SimConnection final : public platform::HidConnection {
 public:
  SimConnection(std::shared_ptr<SimHidDevice> device, std::shared_ptr<std::atomic<bool>> present,
                bool descriptor_unreadable)
      : device_(std::move(device)),
        present_(std::move(present)),
        descriptor_unreadable_(descriptor_unreadable) {}

  std::optional<platform::HidAttributes> Attributes() override {
    if (!*present_) return std::nullopt;
    return device_->Attributes();
  }
  std::optional<std::vector<uint8_t>> ReportDescriptor() override {
    if (!*present_ || descriptor_unreadable_) return std::nullopt;
    return device_->ReportDescriptor();
  }
  platform::Status GetInputReport(uint8_t* buffer, size_t size,
                                  uint32_t requested_length) override {
    // The flag is tested first, so a removed device is not called at all.
    return Outcome(*present_ && device_->GetInputReport(buffer, size, requested_length));
  }
  platform::Status SetOutputReport(const uint8_t* report, size_t length) override {
    return Outcome(*present_ && device_->SetOutputReport(report, length));
  }
  platform::Status GetFeatureReport(uint8_t* buffer, size_t size,
                                    uint32_t requested_length) override {
    return Outcome(*present_ && device_->GetFeatureReport(buffer, size, requested_length));
  }
  platform::Status SetFeatureReport(const uint8_t* report, size_t length) override {
    return Outcome(*present_ && device_->SetFeatureReport(report, length));
  }

 private:
  // A failure carries the device's reason, or "gone" once the device was taken away.
  platform::Status Outcome(bool ok) const {
    // The flag is read again on failure: a device removed during the exchange is reported as gone,
    // not with its own last error.
    if (ok) return platform::Status();
    return platform::Status::Failure(*present_ ? device_->LastError()
                                               : platform::ErrorCause::kGone);
  }

  std::shared_ptr<SimHidDevice> device_;
  std::shared_ptr<std::atomic<bool>> present_;
  bool descriptor_unreadable_;
};

}  // namespace

// Paths are not checked for duplicates. Lookups find the earliest slot, so a second one under the
// same path is reached only after the first is removed.
void SimHidBackend::AddDevice(const std::string& path, std::shared_ptr<SimHidDevice> device) {
  std::lock_guard lock(mutex_);
  Slot slot;
  slot.path = path;
  slot.device = std::move(device);
  slot.present = std::make_shared<std::atomic<bool>>(true);
  slots_.push_back(std::move(slot));
}

void SimHidBackend::RemoveDevice(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.path == path; });
  if (it == slots_.end()) return;
  *it->present = false;
  // The flag is cleared before this because the iterator is invalid afterwards. Open connections
  // keep the device alive.
  slots_.erase(it);
}

// Call with mutex_ held, and drop the pointer before releasing it: it points into slots_, which
// adding or removing a device changes.
SimHidBackend::Slot* SimHidBackend::Find(const std::string& path) {
  auto it =
      std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.path == path; });
  return it == slots_.end() ? nullptr : &*it;
}

void SimHidBackend::SetDescriptorUnreadable(const std::string& path, bool unreadable) {
  std::lock_guard lock(mutex_);
  if (Slot* slot = Find(path)) slot->descriptor_unreadable = unreadable;
}

// Checked only in Open, so connections already open go on working.
void SimHidBackend::SetAccessDenied(const std::string& path, bool denied) {
  std::lock_guard lock(mutex_);
  if (Slot* slot = Find(path)) slot->access_denied = denied;
}

// The count goes away with the slot, so a removed path gives 0, as an unknown one does.
int SimHidBackend::OpenCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  for (const Slot& slot : slots_) {
    if (slot.path == path) return slot.open_count;
  }
  return 0;
}

std::optional<std::vector<platform::HidInterfaceInfo>> SimHidBackend::Enumerate() {
  std::lock_guard lock(mutex_);
  // No value means that listing failed, which differs from an empty list with no devices. Devices
  // that deny access are still listed.
  if (enumeration_fails_) return std::nullopt;
  std::vector<platform::HidInterfaceInfo> list;
  for (const Slot& slot : slots_) {
    const platform::HidAttributes attributes = slot.device->Attributes();
    list.push_back({slot.path, attributes.vendor_id, attributes.product_id});
  }
  return list;
}

platform::HidOpenResult SimHidBackend::Open(const std::string& path,
                                            const platform::HidOpenOptions&) {
  std::lock_guard lock(mutex_);
  platform::HidOpenResult result;
  Slot* slot = Find(path);
  if (slot == nullptr) {
    result.error = platform::HidOpenError::kNotFound;
    return result;
  }
  // Counted before the access check, so denied attempts are included but unknown paths are not.
  ++slot->open_count;
  if (slot->access_denied) {
    result.error = platform::HidOpenError::kAccessDenied;
    return result;
  }
  result.connection =
      std::make_unique<SimConnection>(slot->device, slot->present, slot->descriptor_unreadable);
  return result;
}

}  // namespace devsim
