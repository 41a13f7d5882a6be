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
  Fate fate = Fate::kPass;
  if (plan_.disconnect_at != 0 && n >= plan_.disconnect_at) {
    fate = Fate::kGone;
  } else if (n == plan_.fail_at) {
    fate = Fate::kFail;
  } else if (n == plan_.timeout_at) {
    fate = Fate::kTimeOut;
  } else if (n == plan_.drop_at) {
    fate = Fate::kDrop;
  } else if (n == plan_.corrupt_at) {
    fate = Fate::kCorrupt;
  }
  last_error_ = fate == Fate::kGone      ? platform::HidIoError::kGone
                : fate == Fate::kTimeOut ? platform::HidIoError::kTimedOut
                : fate == Fate::kFail    ? platform::HidIoError::kRefused
                                         : platform::HidIoError::kNone;
  return fate;
}

void FaultyHidDevice::SetLastError(platform::HidIoError error) {
  std::lock_guard lock(mutex_);
  last_error_ = error;
}

platform::HidIoError FaultyHidDevice::LastError() const {
  std::lock_guard lock(mutex_);
  return last_error_;
}

bool FaultyHidDevice::CorruptsNow(uint8_t report_id) const {
  std::lock_guard lock(mutex_);
  return plan_.corrupt_from != 0 && count_ >= plan_.corrupt_from &&
         report_id == plan_.corrupt_report_id;
}

void FaultyHidDevice::Corrupt(uint8_t* buffer, size_t size) const {
  if (size < 2) return;
  uint64_t n = 0;
  {
    std::lock_guard lock(mutex_);
    n = count_;
  }
  buffer[1] ^= 0x5A;
  buffer[1 + (n * 7919) % (size - 1)] ^= 0xA5;
}

bool FaultyHidDevice::GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  const uint8_t id = size > 0 ? buffer[0] : 0;
  Fate fate = Fate::kPass;
  bool answered = false;
  const bool ok = Apply(
      [&] { return answered = inner_->GetInputReport(buffer, size, requested_length); }, fate);
  if (answered && size > 0 && CorruptsNow(id)) buffer[size / 2] ^= 0x5A;
  if (answered && fate == Fate::kCorrupt) Corrupt(buffer, size);
  return ok;
}

bool FaultyHidDevice::SetOutputReport(const uint8_t* report, size_t length) {
  Fate fate = Fate::kPass;
  return Apply([&] { return inner_->SetOutputReport(report, length); }, fate);
}

bool FaultyHidDevice::GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  Fate fate = Fate::kPass;
  bool answered = false;
  const bool ok = Apply(
      [&] { return answered = inner_->GetFeatureReport(buffer, size, requested_length); }, fate);
  if (answered && fate == Fate::kCorrupt) Corrupt(buffer, size);
  return ok;
}

bool FaultyHidDevice::SetFeatureReport(const uint8_t* report, size_t length) {
  Fate fate = Fate::kPass;
  return Apply([&] { return inner_->SetFeatureReport(report, length); }, fate);
}

}  // namespace devsim
