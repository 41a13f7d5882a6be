#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/sim_hid_device.h"

namespace devsim {

// What can go wrong at one exchange, as the terminal tools name it (--sim-fault KIND@N).
enum class FaultKind {
  kRefuse,      // the device refuses that exchange
  kDrop,        // the exchange is acknowledged but never reaches the device (a get: no answer)
  kCorrupt,     // the exchange's bytes are garbled on the wire (a get: the answer's)
  kDisconnect,  // from that exchange on, the device is gone
};

// One fault at one exchange, counted from 1 over every request the host makes of the device.
struct ExchangeFault {
  FaultKind kind = FaultKind::kRefuse;
  uint64_t at = 0;
};

// "refuse@12", "drop@3", "corrupt@40", "disconnect@100"; nullopt with `error` otherwise.
std::optional<ExchangeFault> ParseExchangeFault(std::string_view text, std::string& error);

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
  std::vector<ExchangeFault> at_exchange = {};  // further faults, one exchange each
};

// The fate of one exchange under a plan.
// kGone: the device has been disconnected (this exchange and every later one fail so).
enum class ExchangeFate { kPass, kFail, kGone, kDrop, kCorrupt };

// Counts the exchanges and tells each one's fate under `at_exchange` faults and the cable.
// Thread-safe.
class FaultSchedule {
 public:
  explicit FaultSchedule(std::vector<ExchangeFault> faults = {}) : faults_(std::move(faults)) {}
  ExchangeFate Next();
  uint64_t Count() const;

  // The cable the device hangs on: while `connected` says false, every exchange fails as gone
  // (and is still counted), and the backends in front of the device list and open nothing.
  // Set before the schedule is shared; without one the device is always connected.
  void SetCable(std::function<bool()> connected) { connected_ = std::move(connected); }
  bool Connected() const { return !connected_ || connected_(); }

 private:
  mutable std::mutex mutex_;
  std::vector<ExchangeFault> faults_;
  uint64_t count_ = 0;
  std::function<bool()> connected_;
};

// The fate of exchange `n` under `faults` alone.
ExchangeFate FateOf(const std::vector<ExchangeFault>& faults, uint64_t n);

// Flips bits in every byte of a report but its ID byte: what kCorrupt does on the wire.
void CorruptReport(uint8_t* report, size_t length);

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
  platform::ErrorCause LastError() const override;

 private:
  // The fate of one exchange under the whole plan: the ExchangeFate kinds, and the plan's own
  // kinds that keep their cause (the device gone, no answer in time) or corrupt only an answer.
  enum class Fate { kPass, kFail, kGone, kTimeOut, kDrop, kCorrupt, kCorruptAnswer };
  Fate Next();
  void SetLastError(platform::ErrorCause error);
  // Flips the answer's first data byte and one more that moves with the exchange number, so
  // that over a sweep every part of an answer gets its turn.
  void CorruptAnswer(uint8_t* buffer, size_t size) const;
  // A get under its fate: refused (false), dropped (true, the host's buffer keeps what it held
  // and the device never hears of it), corrupted (the answer with one byte flipped) or passed.
  template <typename Exchange>
  bool ApplyGet(uint8_t* buffer, size_t size, Exchange&& exchange) {
    const uint8_t id = size > 0 ? buffer[0] : 0;
    const Fate fate = Next();
    if (fate == Fate::kFail || fate == Fate::kGone || fate == Fate::kTimeOut) return false;
    if (fate == Fate::kDrop) return true;
    const bool ok = exchange();
    if (!ok) SetLastError(inner_->LastError());
    if (ok && fate == Fate::kCorrupt) CorruptReport(buffer, size);
    if (ok && fate == Fate::kCorruptAnswer) CorruptAnswer(buffer, size);
    if (ok && fate == Fate::kPass && size > 0 && CorruptsNow(id)) buffer[size / 2] ^= 0x5A;
    return ok;
  }
  // A set under its fate; a corrupted one reaches the device with one byte flipped.
  template <typename Exchange>
  bool ApplySet(const uint8_t* report, size_t length, Exchange&& exchange) {
    bool ok = false;
    switch (Next()) {
      case Fate::kFail:
      case Fate::kGone:
      case Fate::kTimeOut:
        return false;
      case Fate::kDrop:
        return true;
      case Fate::kCorrupt: {
        std::vector<uint8_t> copy(report, report + length);
        CorruptReport(copy.data(), copy.size());
        ok = exchange(copy.data());
        break;
      }
      case Fate::kPass:
      case Fate::kCorruptAnswer:
        ok = exchange(report);
        break;
    }
    if (!ok) SetLastError(inner_->LastError());
    return ok;
  }
  bool CorruptsNow(uint8_t report_id) const;

  std::shared_ptr<SimHidDevice> inner_;
  mutable std::mutex mutex_;
  FaultPlan plan_;
  uint64_t count_ = 0;
  platform::ErrorCause last_error_ = platform::ErrorCause::kRefused;
};

}  // namespace devsim
