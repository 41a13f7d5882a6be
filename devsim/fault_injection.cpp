#include "devsim/fault_injection.h"

namespace devsim {

void FaultyHidDevice::SetPlan(const FaultPlan& plan) {
  std::lock_guard lock(mutex_);
  plan_ = plan;
  count_ = 0;
}

uint64_t FaultyHidDevice::ExchangeCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

FaultyHidDevice::Fate FaultyHidDevice::Next() {
  std::lock_guard lock(mutex_);
  const uint64_t n = ++count_;
  if (plan_.disconnect_at != 0 && n >= plan_.disconnect_at) return Fate::kFail;
  if (n == plan_.fail_at) return Fate::kFail;
  if (n == plan_.drop_at) return Fate::kDrop;
  return Fate::kPass;
}

bool FaultyHidDevice::CorruptsNow(uint8_t report_id) const {
  std::lock_guard lock(mutex_);
  return plan_.corrupt_from != 0 && count_ >= plan_.corrupt_from && report_id == plan_.corrupt_report_id;
}

bool FaultyHidDevice::GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  const uint8_t id = size > 0 ? buffer[0] : 0;
  bool answered = false;
  const bool ok = Apply([&] { return answered = inner_->GetInputReport(buffer, size, requested_length); });
  if (answered && size > 0 && CorruptsNow(id)) buffer[size / 2] ^= 0x5A;
  return ok;
}

bool FaultyHidDevice::SetOutputReport(const uint8_t* report, size_t length) {
  return Apply([&] { return inner_->SetOutputReport(report, length); });
}

bool FaultyHidDevice::GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  return Apply([&] { return inner_->GetFeatureReport(buffer, size, requested_length); });
}

bool FaultyHidDevice::SetFeatureReport(const uint8_t* report, size_t length) {
  return Apply([&] { return inner_->SetFeatureReport(report, length); });
}

}  // namespace devsim
