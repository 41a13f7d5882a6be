/*
 * Replays a recorded session: it hands out the steps of a script in strict order, as long as the
 * program asks what was asked when the recording was made. TakeEvent and TakeTransfer only supply
 * a comparison and a description; Take moves the shared position, under one mutex. A mismatch
 * latches the replayer as diverged, and from then on both calls return null.
 */
#include "record/replayer.h"

namespace record {
namespace {

bool SameEventRequest(const SessionEvent& recorded, const SessionEvent& asked) {
  // Only the question is compared. Fields that hold the system's answer, such as present, status
  // and usb, may differ.
  if (recorded.kind != asked.kind || recorded.number != asked.number || recorded.text != asked.text)
    return false;
  const bool opens = asked.kind == EventKind::kHidOpen || asked.kind == EventKind::kVideoBind;
  // For the two opening kinds the handle is part of the answer, so the asking side cannot know it
  // yet.
  if (!opens && recorded.handle != asked.handle) return false;
  if (asked.kind == EventKind::kProbeUnit || asked.kind == EventKind::kVendorProperty)
    return recorded.bytes == asked.bytes;
  return true;
}

bool SameTransfer(const UsbEvent& recorded, const UsbEvent& asked) {
  if (recorded.address != asked.address || recorded.setup != asked.setup) return false;
  // When reading, the submission carries no answer yet, so the buffer length is compared: a
  // 64-byte read does not match a recorded 32-byte one.
  if (asked.device_to_host) return recorded.urb_length == asked.urb_length;
  return recorded.data == asked.data;
}

std::string DescribeStep(const ReplayStep& step) {
  return step.transfer ? DescribeTransfer(step.submit) : DescribeEventRequest(step.event);
}

}  // namespace

std::string DivergenceText(uint32_t exchange, const std::string& asked,
                           const std::string& recorded) {
  return "the replay differs from the recording at exchange " + std::to_string(exchange) +
         ": the program asked for " + asked + "; the recording has " + recorded;
}

const ReplayStep* Replayer::Take(bool counts_as_exchange,
                                 const std::function<bool(const ReplayStep&)>& same,
                                 const std::function<std::string()>& describe) {
  std::function<void(const std::string&)> report;
  std::string message;
  {
    std::lock_guard lock(mutex_);
    if (diverged_) return nullptr;
    // The number this request would get: after 11 counted exchanges a difference is reported at
    // exchange 12, even if uncounted events came in between.
    const uint32_t exchange = exchanges_ + 1;
    if (next_ < script_.steps.size() && same(script_.steps[next_])) {
      if (counts_as_exchange) ++exchanges_;
      // The pointer leads into script_, so it must not outlive the Replayer.
      return &script_.steps[next_++];
    }
    // Returns before diverged_ is set, so an expected unplug is neither reported nor counted as a
    // difference.
    if (next_ >= script_.steps.size() && options_.end_is_unplug) return nullptr;
    diverged_ = true;
    const std::string recorded = next_ < script_.steps.size() ? DescribeStep(script_.steps[next_])
                                                              : "nothing more (it ends there)";
    message = DivergenceText(exchange, describe(), recorded);
    // Copied here and called after the lock is released, because a callback that calls Diverged()
    // or Finished() would otherwise deadlock on the non-recursive mutex.
    report = options_.on_divergence;
  }
  if (report) report(message);
  return nullptr;
}

const ReplayStep* Replayer::TakeEvent(const SessionEvent& request) {
  return Take(
      request.kind == EventKind::kVendorProperty,
      [&](const ReplayStep& step) {
        return !step.transfer && SameEventRequest(step.event, request);
      },
      [&] { return DescribeEventRequest(request); });
}

const ReplayStep* Replayer::TakeTransfer(const UsbEvent& request) {
  return Take(
      true,
      [&](const ReplayStep& step) { return step.transfer && SameTransfer(step.submit, request); },
      [&] { return DescribeTransfer(request); });
}

void Replayer::TraceHid(const HidTraceExchange& exchange) {
  if (options_.on_hid_exchange) options_.on_hid_exchange(exchange);
}

bool Replayer::Diverged() const {
  std::lock_guard lock(mutex_);
  return diverged_;
}

bool Replayer::Finished() const {
  std::lock_guard lock(mutex_);
  // A mismatched step is not consumed, so this stays false after a difference in mid-script. After
  // a difference past the end it is true, together with Diverged().
  return next_ >= script_.steps.size();
}

}  // namespace record
