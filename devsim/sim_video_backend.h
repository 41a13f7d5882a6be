#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video_backend.h"

namespace devsim {

// Capture filters of a simulated machine, per category, listed in the order they were added.
// Entries without a friendly name are kept (for binding by path) but not listed. Thread-safe.
class SimVideoBackend final : public platform::VideoBackend {
 public:
  // Adds an entry; `filter` may be null for an entry that cannot be opened.
  void Add(platform::VideoCategory category, std::string friendly_name, std::string device_path,
           std::shared_ptr<platform::CaptureFilter> filter);
  // Takes away the entries of `category` with `device_path`.
  void Remove(platform::VideoCategory category, const std::string& device_path);
  void Clear();

  std::vector<platform::VideoDeviceEntry> List(platform::VideoCategory category) override;
  std::shared_ptr<platform::CaptureFilter> Bind(platform::VideoCategory category,
                                                const std::string& key) override;

  // Every key Bind was asked for, in order.
  std::vector<std::string> BindRequests() const;

 private:
  struct Entry {
    platform::VideoCategory category;
    platform::VideoDeviceEntry identity;
    std::shared_ptr<platform::CaptureFilter> filter;
  };

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::vector<std::string> bind_requests_;
};

}  // namespace devsim
