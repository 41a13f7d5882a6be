#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "devsim/sim_hid_device.h"

namespace devsim {

// What goes wrong, and at which exchange (counted from 1 over every report request the host
// makes of the device; 0 = never).
struct FaultPlan {
  uint64_t fail_at = 0;           // that exchange is refused by the device
  uint64_t drop_at = 0;           // that exchange is acknowledged but never reaches the device
  uint64_t disconnect_at = 0;     // from that exchange on the device is gone
  uint64_t timeout_at = 0;        // that exchange is not answered in time
  uint64_t corrupt_at = 0;        // that exchange, a get, is answered with corrupted data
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
  platform::HidIoError LastError() const override;

 private:
  enum class Fate { kPass, kFail, kGone, kTimeOut, kDrop, kCorrupt };
  Fate Next();
  // Runs `exchange` unless the plan fails it (false) or drops it (true, the host's buffer
  // keeps what it held and the device never hears of it). A dropped get leaves no answer,
  // so it is not corrupted either.
  template <typename Exchange>
  bool Apply(Exchange&& exchange, Fate& fate) {
    fate = Next();
    switch (fate) {
      case Fate::kFail:
      case Fate::kGone:
      case Fate::kTimeOut:
        return false;
      case Fate::kDrop:
        return true;
      case Fate::kPass:
      case Fate::kCorrupt:
        break;
    }
    const bool ok = exchange();
    if (!ok) SetLastError(inner_->LastError());
    return ok;
  }
  void SetLastError(platform::HidIoError error);
  bool CorruptsNow(uint8_t report_id) const;
  // Flips the answer's first data byte and one more that moves with the exchange number, so
  // that over a sweep every part of an answer gets its turn.
  void Corrupt(uint8_t* buffer, size_t size) const;

  std::shared_ptr<SimHidDevice> inner_;
  mutable std::mutex mutex_;
  FaultPlan plan_;
  uint64_t count_ = 0;
  platform::HidIoError last_error_ = platform::HidIoError::kNone;
};

}  // namespace devsim
