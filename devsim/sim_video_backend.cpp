/*
 * Keeps an ordered list of capture entries under one mutex, from which listing and binding both
 * read. Listing returns identities only, while binding looks up a key, hands out the shared filter
 * and logs the key for later inspection.
 */
#include "devsim/sim_video_backend.h"

#include <algorithm>

namespace devsim {

void SimVideoBackend::Add(platform::VideoCategory category, std::string friendly_name,
                          std::string device_path,
                          std::shared_ptr<platform::CaptureFilter> filter) {
  std::lock_guard lock(mutex_);
  entries_.push_back(
      {category, {std::move(friendly_name), std::move(device_path)}, std::move(filter)});
}

void SimVideoBackend::Remove(platform::VideoCategory category, const std::string& device_path) {
  std::lock_guard lock(mutex_);
  // Removes every match, so duplicates with the same path go together.
  std::erase_if(entries_, [&](const Entry& e) {
    return e.category == category && e.identity.device_path == device_path;
  });
}

void SimVideoBackend::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

std::vector<platform::VideoDeviceEntry> SimVideoBackend::List(platform::VideoCategory category) {
  std::lock_guard lock(mutex_);
  std::vector<platform::VideoDeviceEntry> listing;
  for (const Entry& entry : entries_) {
    if (entry.category == category && !entry.identity.friendly_name.empty()) {
      listing.push_back(entry.identity);
    }
  }
  return listing;
}

std::shared_ptr<platform::CaptureFilter> SimVideoBackend::Bind(platform::VideoCategory category,
                                                               const std::string& key) {
  std::lock_guard lock(mutex_);
  // Logged before the search, so failed requests appear too.
  bind_requests_.push_back(key);
  for (const Entry& entry : entries_) {
    if (entry.category != category) continue;
    // A name works as a key only for an entry without a path. The first match in insertion order
    // wins, and a null result means either no match or an entry added with a null filter.
    const std::string& value = entry.identity.device_path.empty() ? entry.identity.friendly_name
                                                                  : entry.identity.device_path;
    if (value.empty()) continue;
    if (value == key) return entry.filter;
  }
  return nullptr;
}

std::vector<std::string> SimVideoBackend::BindRequests() const {
  std::lock_guard lock(mutex_);
  return bind_requests_;
}

}  // namespace devsim
