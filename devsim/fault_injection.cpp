/*
 * Parses fault requests and decides what becomes of each exchange between the host and a simulated
 * device. FateOf derives the fate of one exchange number from a fault list; the two Next methods
 * count the exchange under their mutex and consult it. The report methods of FaultyHidDevice wrap
 * the inner call in a lambda, so that ApplyGet and ApplySet can draw the fate first and then skip,
 * garble or forward the call.
 */
#include "devsim/fault_injection.h"

#include <charconv>

namespace devsim {
namespace {

struct FaultName {
  std::string_view name;
  FaultKind kind;
};

constexpr FaultName kFaultNames[] = {{"refuse", FaultKind::kRefuse},
                                     {"drop", FaultKind::kDrop},
                                     {"corrupt", FaultKind::kCorrupt},
                                     {"disconnect", FaultKind::kDisconnect}};

}  // namespace

std::optional<ExchangeFault> ParseExchangeFault(std::string_view text, std::string& error) {
  // Set before parsing, so that each failing return leaves it in place; only success clears it.
  error =
      "--sim-fault takes KIND@N: KIND one of refuse, drop, corrupt, disconnect; N the exchange "
      "number (from 1)";
  const size_t at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(0, at);
  const std::string_view number = text.substr(at + 1);
  ExchangeFault fault;
  bool known = false;
  for (const FaultName& entry : kFaultNames) {
    if (entry.name == name) {
      fault.kind = entry.kind;
      known = true;
    }
  }
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), fault.at);
  // from_chars takes no plus sign or space and stops at the first non-digit, so the end must be
  // reached: drop@3 gives 3, while drop@3x, drop@+3 and drop@0 are refused.
  if (!known || number.empty() || ec != std::errc() || end != number.data() + number.size() ||
      fault.at == 0) {
    return std::nullopt;
  }
  error.clear();
  return fault;
}

ExchangeFate FateOf(const std::vector<ExchangeFault>& faults, uint64_t n) {
  ExchangeFate fate = ExchangeFate::kPass;
  for (const ExchangeFault& fault : faults) {
    if (fault.kind == FaultKind::kDisconnect && n >= fault.at) return ExchangeFate::kGone;
    if (fault.at != n) continue;
    switch (fault.kind) {
      case FaultKind::kRefuse:
        return ExchangeFate::kFail;
      case FaultKind::kDrop:
        fate = ExchangeFate::kDrop;
        break;
      case FaultKind::kCorrupt:
        // A drop at the same exchange wins over a corruption in either list order, because kDrop
        // overwrites it and kCorrupt replaces only kPass.
        if (fate == ExchangeFate::kPass) fate = ExchangeFate::kCorrupt;
        break;
      case FaultKind::kDisconnect:
        break;
    }
  }
  return fate;
}

void CorruptReport(uint8_t* report, size_t length) {
  // Starts at 1 so that the report ID survives and still selects the same report.
  for (size_t i = 1; i < length; ++i) report[i] ^= 0x5A;
}

ExchangeFate FaultSchedule::Next() {
  // Asked before locking, so the cable callback does not run under the mutex and may itself call
  // Count.
  const bool connected = Connected();
  std::lock_guard lock(mutex_);
  ++count_;
  return connected ? FateOf(faults_, count_) : ExchangeFate::kGone;
}

uint64_t FaultSchedule::Count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

void FaultyHidDevice::SetPlan(const FaultPlan& plan) {
  std::lock_guard lock(mutex_);
  plan_ = plan;
  // Restarts the numbering, so exchange 1 of the new plan is the next request.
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
  // Needs the zero test because n >= 0 would hold for any exchange; the equality tests below do
  // without it, as n starts at 1.
  bool gone = plan_.disconnect_at != 0 && n >= plan_.disconnect_at;
  for (const ExchangeFault& fault : plan_.at_exchange) {
    gone = gone || (fault.kind == FaultKind::kDisconnect && n >= fault.at);
  }
  if (gone) {
    fate = Fate::kGone;
  } else if (n == plan_.fail_at) {
    fate = Fate::kFail;
  } else if (n == plan_.timeout_at) {
    fate = Fate::kTimeOut;
  } else if (n == plan_.drop_at) {
    fate = Fate::kDrop;
  } else if (n == plan_.corrupt_at) {
    fate = Fate::kCorruptAnswer;
  } else {
    switch (FateOf(plan_.at_exchange, n)) {
      case ExchangeFate::kFail:
        fate = Fate::kFail;
        break;
      case ExchangeFate::kGone:
        fate = Fate::kGone;
        break;
      case ExchangeFate::kDrop:
        fate = Fate::kDrop;
        break;
      case ExchangeFate::kCorrupt:
        fate = Fate::kCorrupt;
        break;
      case ExchangeFate::kPass:
        break;
    }
  }
  // Preset even when the exchange passes; if the inner device then fails, ApplyGet or ApplySet
  // replaces it with that device's own cause.
  last_error_ = fate == Fate::kGone      ? platform::ErrorCause::kGone
                : fate == Fate::kTimeOut ? platform::ErrorCause::kTimedOut
                                         : platform::ErrorCause::kRefused;
  return fate;
}

void FaultyHidDevice::SetLastError(platform::ErrorCause error) {
  std::lock_guard lock(mutex_);
  last_error_ = error;
}

platform::ErrorCause FaultyHidDevice::LastError() const {
  std::lock_guard lock(mutex_);
  return last_error_;
}

void FaultyHidDevice::CorruptAnswer(uint8_t* buffer, size_t size) const {
  if (size < 2) return;
  uint64_t n = 0;
  {
    std::lock_guard lock(mutex_);
    n = count_;
  }
  buffer[1] ^= 0x5A;
  // With size 32, exchange 4 hits index 1 + 31676 % 31 = 26. If the index is 1 again, the
  // differing masks combine to 0xFF instead of cancelling out.
  buffer[1 + (n * 7919) % (size - 1)] ^= 0xA5;
}

// ApplyGet passes the ID it saved before the exchange, since an answer can overwrite byte 0.
bool FaultyHidDevice::CorruptsNow(uint8_t report_id) const {
  std::lock_guard lock(mutex_);
  return plan_.corrupt_from != 0 && count_ >= plan_.corrupt_from &&
         report_id == plan_.corrupt_report_id;
}

bool FaultyHidDevice::GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  return ApplyGet(buffer, size,
                  [&] { return inner_->GetInputReport(buffer, size, requested_length); });
}

bool FaultyHidDevice::SetOutputReport(const uint8_t* report, size_t length) {
  // The lambda takes the bytes as a parameter because ApplySet may send a garbled copy, leaving
  // the caller's report unchanged.
  return ApplySet(report, length,
                  [&](const uint8_t* sent) { return inner_->SetOutputReport(sent, length); });
}

bool FaultyHidDevice::GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  return ApplyGet(buffer, size,
                  [&] { return inner_->GetFeatureReport(buffer, size, requested_length); });
}

bool FaultyHidDevice::SetFeatureReport(const uint8_t* report, size_t length) {
  return ApplySet(report, length,
                  [&](const uint8_t* sent) { return inner_->SetFeatureReport(sent, length); });
}

}  // namespace devsim
