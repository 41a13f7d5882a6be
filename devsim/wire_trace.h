#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/sim_hid_device.h"

namespace devsim {

enum class ExchangeKind { kGetInput, kSetOutput, kGetFeature, kSetFeature };

// One exchange as it crossed the wire: for gets the answer, for sets the report sent.
struct Exchange {
  ExchangeKind kind = ExchangeKind::kSetOutput;
  uint8_t report_id = 0;
  uint32_t requested_length = 0;  // gets: the length asked for; sets: the report's length
  bool ok = false;
  std::vector<uint8_t> bytes;
};

// "set-output id=02 len=32 ok 02 0a 00 ..." : one line per exchange.
std::string FormatExchange(const Exchange& exchange);

// Stands in front of a simulated device and keeps every exchange.
class TracedHidDevice final : public SimHidDevice {
 public:
  explicit TracedHidDevice(std::shared_ptr<SimHidDevice> inner) : inner_(std::move(inner)) {}

  platform::HidAttributes Attributes() const override { return inner_->Attributes(); }
  std::vector<uint8_t> ReportDescriptor() const override { return inner_->ReportDescriptor(); }
  bool GetInputReport(uint8_t* buffer, size_t size, uint32_t requested_length) override;
  bool SetOutputReport(const uint8_t* report, size_t length) override;
  bool GetFeatureReport(uint8_t* buffer, size_t size, uint32_t requested_length) override;
  bool SetFeatureReport(const uint8_t* report, size_t length) override;
  platform::ErrorCause LastError() const override { return inner_->LastError(); }

  std::vector<Exchange> Exchanges() const;
  void Clear();
  // Keeps nothing more (long transfers in benchmarks and the terminal tools).
  void SetRecording(bool on);
  // Hands every exchange to `listener` as it happens (a trace file), recorded or not.
  void SetListener(std::function<void(const Exchange&)> listener);
  // Calls `after` once each exchange has ended (outside the trace's own lock), so that the
  // state the exchange changed can be saved at once.
  void SetAfterExchange(std::function<void()> after);

 private:
  void AfterExchange();
  void Record(ExchangeKind kind, uint8_t report_id, uint32_t requested_length, bool ok,
              const uint8_t* bytes, size_t n);

  std::shared_ptr<SimHidDevice> inner_;
  mutable std::mutex mutex_;
  std::vector<Exchange> exchanges_;
  bool recording_ = true;
  std::function<void(const Exchange&)> listener_;
  std::function<void()> after_;
};

}  // namespace devsim
