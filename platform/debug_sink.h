#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The one channel for diagnostic lines (the updater's debug output). Lines arrive whole,
// normally ending in a line feed.
class DebugSink {
 public:
  virtual ~DebugSink() = default;
  virtual void Write(std::string_view line) = 0;
};

// Writes each line to standard error as it comes.
class StderrDebugSink final : public DebugSink {
 public:
  void Write(std::string_view line) override;
};

// Drops everything: for callers that want no diagnostics.
class NullDebugSink final : public DebugSink {
 public:
  void Write(std::string_view) override {}
};

// Keeps every line in memory; used by tests and by tools that show the lines later.
class RecordingDebugSink final : public DebugSink {
 public:
  void Write(std::string_view line) override;
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view line) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace platform
