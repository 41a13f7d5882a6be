#pragma once

#include <mutex>
#include <string>

namespace cli {

// A file a run is writing that must not outlive an interrupted run (the temporary file of a
// dump). The signal thread removes it when the run is stopped. Thread-safe.
class PendingFile {
 public:
  void Set(const std::string& path) {
    std::lock_guard lock(mutex_);
    path_ = path;
  }
  // The run took care of the file itself (renamed or removed it).
  void Clear() { Set(""); }
  // Removes the file, if one is pending.
  void RemoveNow();

 private:
  std::mutex mutex_;
  std::string path_;
};

}  // namespace cli
