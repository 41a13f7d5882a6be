/*
 * Sends diagnostic lines to standard error, or keeps them in a list whose every access takes the
 * same mutex.
 */
#include "platform/debug_sink.h"

#include <algorithm>
#include <cstdio>

namespace platform {

void StderrDebugSink::Write(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void RecordingDebugSink::Write(std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(line);
}

std::vector<std::string> RecordingDebugSink::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

bool RecordingDebugSink::Contains(std::string_view line) const {
  std::lock_guard lock(mutex_);
  // Compares whole lines, line feed included: "done" does not match a stored "done\n".
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

void RecordingDebugSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace platform
