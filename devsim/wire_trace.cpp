/*
 * Wraps a simulated HID device, passes each report on to it and logs what went over, as Exchange
 * records or as text lines. Each of the four report methods calls the inner device first, then
 * Record, then AfterExchange, so the hook sees a finished and logged exchange. mutex_ guards the
 * log, the recording switch and both callbacks, and is not held while the inner device works.
 */
#include "devsim/wire_trace.h"

#include <algorithm>
#include <cstdio>

namespace devsim {

std::string FormatExchange(const Exchange& exchange) {
  // Indexed by the numeric value of ExchangeKind, so the order must match the enum.
  static constexpr const char* kNames[] = {"get-input", "set-output", "get-feature", "set-feature"};
  char head[96];
  std::snprintf(head, sizeof head, "%s id=%02x len=%u %s", kNames[static_cast<int>(exchange.kind)],
                exchange.report_id, exchange.requested_length, exchange.ok ? "ok" : "failed");
  // Flash reports carry 4 KiB: the bytes are converted by table, not one formatted print each.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string line = head;
  const size_t start = line.size();
  // Each byte takes three characters, a space and two hex digits: 0x0a becomes " 0a". Sizing the
  // string once lets the loop write through a plain pointer.
  line.resize(start + 3 * exchange.bytes.size());
  char* out = line.data() + start;
  for (const uint8_t byte : exchange.bytes) {
    *out++ = ' ';
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
  }
  return line;
}

void TracedHidDevice::Record(ExchangeKind kind, uint8_t report_id, uint32_t requested_length,
                             bool ok, const uint8_t* bytes, size_t n) {
  std::lock_guard lock(mutex_);
  if (!recording_ && !listener_) return;
  Exchange exchange{kind, report_id, requested_length, ok, std::vector<uint8_t>(bytes, bytes + n)};
  // The listener runs under mutex_, so it must not call this object's locking methods. It comes
  // before the push, which moves the exchange's contents away.
  if (listener_) listener_(exchange);
  if (recording_) exchanges_.push_back(std::move(exchange));
}

void TracedHidDevice::AfterExchange() {
  // The callback is copied under the lock and called without it, so it may use Exchanges or Clear,
  // or even replace itself.
  std::function<void()> after;
  {
    std::lock_guard lock(mutex_);
    after = after_;
  }
  if (after) after();
}

void TracedHidDevice::SetAfterExchange(std::function<void()> after) {
  std::lock_guard lock(mutex_);
  after_ = std::move(after);
}

void TracedHidDevice::SetListener(std::function<void(const Exchange&)> listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

bool TracedHidDevice::GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  // Read before the call, because the inner device may overwrite the id with its answer.
  const uint8_t id = size > 0 ? buffer[0] : 0;
  const bool ok = inner_->GetInputReport(buffer, size, requested_length);
  // A successful get logs the whole buffer, whatever length was requested; a failed one logs no
  // bytes.
  Record(ExchangeKind::kGetInput, id, requested_length, ok, buffer, ok ? size : 0);
  AfterExchange();
  return ok;
}

bool TracedHidDevice::SetOutputReport(const uint8_t* report, size_t length) {
  const bool ok = inner_->SetOutputReport(report, length);
  // Unlike a get, a failed set keeps its bytes, since they were known before the call.
  Record(ExchangeKind::kSetOutput, length > 0 ? report[0] : 0, static_cast<uint32_t>(length), ok,
         report, length);
  AfterExchange();
  return ok;
}

bool TracedHidDevice::GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) {
  const uint8_t id = size > 0 ? buffer[0] : 0;
  const bool ok = inner_->GetFeatureReport(buffer, size, requested_length);
  Record(ExchangeKind::kGetFeature, id, requested_length, ok, buffer, ok ? size : 0);
  AfterExchange();
  return ok;
}

bool TracedHidDevice::SetFeatureReport(const uint8_t* report, size_t length) {
  const bool ok = inner_->SetFeatureReport(report, length);
  Record(ExchangeKind::kSetFeature, length > 0 ? report[0] : 0, static_cast<uint32_t>(length), ok,
         report, length);
  AfterExchange();
  return ok;
}

std::vector<Exchange> TracedHidDevice::Exchanges() const {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

void TracedHidDevice::Clear() {
  std::lock_guard lock(mutex_);
  exchanges_.clear();
}

void TracedHidDevice::SetRecording(bool on) {
  std::lock_guard lock(mutex_);
  recording_ = on;
}

}  // namespace devsim
