#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "record/replay_script.h"

namespace record {

// The kinds of HID report exchanges, in the order of the text trace's kinds.
enum class HidExchangeKind : uint8_t { kGetInput, kSetOutput, kGetFeature, kSetFeature };

// One replayed HID report exchange, for the text trace.
struct HidTraceExchange {
  HidExchangeKind kind = HidExchangeKind::kSetOutput;
  uint8_t report_id = 0;
  uint32_t requested_length = 0;
  bool ok = false;
  std::vector<uint8_t> bytes;  // gets: the answer (empty when failed); sets: the report
};

struct ReplayerOptions {
  // What a request past the end of the recording is: a difference (a terminal tool makes the
  // same requests as the run it replays), or a device that has gone (a window keeps asking).
  bool end_is_unplug = false;
  // Told of the first difference, in words that name the exchange and both requests.
  std::function<void(const std::string& message)> on_divergence;
  std::function<void(const HidTraceExchange&)> on_hid_exchange;
};

// Answers the program's requests from a recording's script, in order. The first request that
// differs from the recorded one is reported once; from then on (and past the end of the
// recording) every request finds no device. Safe to use from several threads.
class Replayer {
 public:
  Replayer(ReplayScript script, ReplayerOptions options)
      : script_(std::move(script)), options_(std::move(options)) {}

  // The recorded answer to an event request (the fields that identify the request set), or
  // null when the device is to be gone.
  const ReplayStep* TakeEvent(const SessionEvent& request);
  // The recorded answer to a transfer (address, setup, data sent or buffer length set).
  const ReplayStep* TakeTransfer(const UsbEvent& request);
  void TraceHid(const HidTraceExchange& exchange);

  const ReplayScript& Script() const { return script_; }
  bool Diverged() const;
  // Whether every recorded step has been replayed.
  bool Finished() const;

 private:
  const ReplayStep* Take(bool counts_as_exchange,
                         const std::function<bool(const ReplayStep&)>& same,
                         const std::function<std::string()>& describe);

  mutable std::mutex mutex_;
  ReplayScript script_;
  ReplayerOptions options_;
  size_t next_ = 0;
  uint32_t exchanges_ = 0;
  bool diverged_ = false;
};

// "exchange 12: the program asked for X; the recording has Y".
std::string DivergenceText(uint32_t exchange, const std::string& asked,
                           const std::string& recorded);

}  // namespace record
