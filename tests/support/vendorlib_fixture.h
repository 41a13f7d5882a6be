#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/fault_injection.h"
#include "devsim/sim_hid_backend.h"
#include "devsim/sim_video_backend.h"
#include "devsim/slow_answers.h"
#include "devsim/vendor_hid_chip.h"
#include "devsim/wire_trace.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "vendorlib/device_library.h"
#include "vendorlib/library_adapter.h"

namespace testing_support {

// A fresh directory for the library's lock file, removed at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/vendorlib_test_XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path_ = made != nullptr ? made : "/tmp";
  }
  ~TempDir() {
    std::error_code ignored;
    if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Decides the adapter's timed waits without real waiting. While the simulated device holds its
// answers the worker cannot be done, so the wait "runs out" at once. Otherwise the worker is
// waited for and judged by the simulated device's answer time on `device_clock` since the
// previous wait: later than the limit counts as timed out.
class SimWorkerWaiter final : public vendorlib::WorkerWaiter {
 public:
  SimWorkerWaiter(std::function<bool()> holding,
                  std::shared_ptr<platform::VirtualClock> device_clock)
      : holding_(std::move(holding)),
        device_clock_(std::move(device_clock)),
        mark_(device_clock_->NowMs()) {}

  bool WaitFor(const std::shared_future<void>& finished, uint32_t limit_ms) override {
    {
      std::lock_guard lock(mutex_);
      limits_.push_back(limit_ms);
    }
    if (holding_()) return false;
    finished.wait();
    const uint64_t now = device_clock_->NowMs();
    const uint64_t elapsed = now - mark_;
    mark_ = now;
    return elapsed <= limit_ms;
  }

  std::vector<uint32_t> Limits() const {
    std::lock_guard lock(mutex_);
    return limits_;
  }

 private:
  std::function<bool()> holding_;
  std::shared_ptr<platform::VirtualClock> device_clock_;
  uint64_t mark_;
  mutable std::mutex mutex_;
  std::vector<uint32_t> limits_;
};

// The library on a simulated machine: HID interfaces, capture filters, virtual time, a
// recorded trace and a private lock directory.
struct LibraryHarness {
  LibraryHarness() { library = std::make_shared<vendorlib::DeviceLibrary>(Environment()); }

  vendorlib::LibraryEnvironment Environment() const {
    return vendorlib::LibraryEnvironment{hid, video, clock, sink, lock_dir.path()};
  }

  // Adds a vendor HID chip at `path` behind a wire trace; returns the trace.
  std::shared_ptr<devsim::TracedHidDevice> AddHidChip(const std::string& path,
                                                      std::shared_ptr<devsim::VendorHidChip> chip) {
    auto traced = std::make_shared<devsim::TracedHidDevice>(chip);
    hid->AddDevice(path, traced);
    return traced;
  }

  TempDir lock_dir;
  std::shared_ptr<devsim::SimHidBackend> hid = std::make_shared<devsim::SimHidBackend>();
  std::shared_ptr<devsim::SimVideoBackend> video = std::make_shared<devsim::SimVideoBackend>();
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::shared_ptr<platform::RecordingDebugSink> sink =
      std::make_shared<platform::RecordingDebugSink>();
  std::shared_ptr<vendorlib::DeviceLibrary> library;
};

// The feature reports the host sent, as (report id, payload bytes after the id).
struct SentReport {
  uint8_t id;
  std::vector<uint8_t> payload;
};

inline std::vector<SentReport> SentFeatureReports(const devsim::TracedHidDevice& trace) {
  std::vector<SentReport> sent;
  for (const devsim::Exchange& e : trace.Exchanges()) {
    if (e.kind != devsim::ExchangeKind::kSetFeature || e.bytes.empty()) continue;
    sent.push_back({e.report_id, std::vector<uint8_t>(e.bytes.begin() + 1, e.bytes.end())});
  }
  return sent;
}

// The first `n` bytes of a payload.
inline std::vector<uint8_t> Head(const std::vector<uint8_t>& bytes, size_t n) {
  return std::vector<uint8_t>(
      bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

}  // namespace testing_support
