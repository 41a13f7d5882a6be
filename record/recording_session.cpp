/*
 * Puts a recording around a device session. Open() creates the file first and yields no session
 * without it; Backends() then hands out wrapped backends that share one context. Write failures do
 * not disturb the session and are reported by TraceWritten().
 */
#include "record/recording_session.h"

#include <fstream>
#include <iterator>

namespace record {

std::unique_ptr<RecordingSession> RecordingSession::Open(
    std::unique_ptr<platform::DeviceSession> inner, RecordingOptions options, std::string& error) {
  // Must be set before Recorder::Create(), which writes the header at once.
  options.header.simulated = inner->Simulated();
  auto context = std::make_shared<RecordingContext>();
  context->recorder = Recorder::Create(options.path, options.header, error);
  if (!context->recorder) return nullptr;
  return std::unique_ptr<RecordingSession>(
      new RecordingSession(std::move(inner), std::move(options), std::move(context)));
}

platform::DeviceBackends RecordingSession::Backends() {
  const platform::DeviceBackends inner = inner_->Backends();
  // The targets are chosen and the event written on the first call only. Targets must be in place
  // before the wrappers are used, since opening a HID path looks them up.
  if (!backends_recorded_) {
    backends_recorded_ = true;
    if (inner_->Simulated()) {
      context_->targets =
          SimulatedUsbTargets(options_.vendor_id, options_.product_id, inner.video != nullptr);
    } else {
      context_->targets = SysfsUsbTargets(options_.sys_root);
    }
    SessionEvent event;
    event.kind = EventKind::kBackends;
    // One byte each for HID, video and USB, in that order: no video gives 1, 0, 1.
    event.units = {inner.hid ? uint8_t{1} : uint8_t{0}, inner.video ? uint8_t{1} : uint8_t{0},
                   inner.usb ? uint8_t{1} : uint8_t{0}};
    context_->recorder->Event(event);
  }
  return RecordingBackends(inner, context_);
}

bool RecordingSession::Release(std::string& error) {
  const bool released = inner_->Release(error);
  std::string ignored;
  context_->recorder->Written(ignored);  // hands the stretch's blocks to the system
  return released;
}

bool RecordingSession::TraceWritten() {
  std::string ignored;
  // Asked before the inner session, so the recording is flushed even when the inner trace failed.
  const bool recorded = context_->recorder->Written(ignored);
  return inner_->TraceWritten() && recorded;
}

void RecordingSession::RecordSimulatedValues(
    const std::vector<std::pair<std::string, uint32_t>>& cells) {
  SessionEvent event;
  event.kind = EventKind::kSimCells;
  event.cells = cells;
  context_->recorder->Event(event);
}

// The kernel ends each argument with a NUL, so "tool\0-v\0" becomes "tool -v". Empty when the file
// cannot be read.
std::string ProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!raw.empty() && raw.back() == '\0') raw.pop_back();
  for (char& c : raw) {
    if (c == '\0') c = ' ';
  }
  return raw;
}

}  // namespace record
