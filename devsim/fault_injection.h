#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "devsim/sim_hid_device.h"

namespace devsim {

// What goes wrong, and at which exchange (counted from 1 over every report request the host
// makes of the device; 0 = never).
struct FaultPlan {
  uint64_t fail_at = 0;        // that exchange is refused by the device
  uint64_t drop_at = 0;        // that exchange is acknowledged but never reaches the device
  uint64_t disconnect_at = 0;  // from that exchange on the device is gone
  uint8_t corrupt_report_id = 0;  // input reports with this ID come back with one byte flipped
  uint64_t corrupt_from = 0;      // ... from this exchange on (0 = never)
};

// Stands in front of a simulated device and applies a FaultPlan, the same way on every run.
class FaultyHidDevice final : public SimHidDevice {
 public:
  explicit FaultyHidDevice(std::shared_ptr<SimHidDevice> inner) : inner_(std::move(inner)) {}

  void SetPlan(const FaultPlan& plan);
  uint64_t ExchangeCount() const;

  platform::HidAttributes Attributes() const override { return inner_->Attributes(); }
  std::vector<uint8_t> ReportDescriptor() const override { return inner_->ReportDescriptor(); }
  bool GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) override;
  bool SetOutputReport(const uint8_t* report, size_t length) override;
  bool GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) override;
  bool SetFeatureReport(const uint8_t* report, size_t length) override;

 private:
  enum class Fate { kPass, kFail, kDrop };
  Fate Next();
  // Runs `exchange` unless the plan fails it (false) or drops it (true, the host's buffer
  // keeps what it held and the device never hears of it). A dropped get leaves no answer,
  // so it is not corrupted either.
  template <typename Exchange>
  bool Apply(Exchange&& exchange) {
    switch (Next()) {
      case Fate::kFail: return false;
      case Fate::kDrop: return true;
      case Fate::kPass: break;
    }
    return exchange();
  }
  bool CorruptsNow(uint8_t report_id) const;

  std::shared_ptr<SimHidDevice> inner_;
  mutable std::mutex mutex_;
  FaultPlan plan_;
  uint64_t count_ = 0;
};

}  // namespace devsim
