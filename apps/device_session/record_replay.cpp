/*
 * Puts a recording around a live session, or builds a session that answers from a recording. In a
 * replay, the replayer reports through two callbacks: one writes each HID exchange to the trace,
 * the other ends the process at a difference. The callbacks and the session share ownership of the
 * trace file, so it stays open while either can still write. SimulatedAudioValues() looks through
 * these wrappers to find where the simulated values come from.
 */
#include "apps/device_session/record_replay.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "captools_version.h"
#include "devsim/sim_audio_session.h"
#include "devsim/wire_trace.h"
#include "firmware/string_copy.h"
#include "record/recording_session.h"
#include "record/replay_session.h"

namespace app_session {
namespace {

using SharedFile = std::shared_ptr<FILE>;

SharedFile OpenTraceFile(const std::string& path, std::string& error) {
  // O_TRUNC empties an earlier trace at once, and O_NOFOLLOW makes the open fail when the last
  // part of the path is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    // The message reads errno before close() below can change it. That close is needed when
    // fdopen() fails, because no FILE owns the descriptor then.
    error = "cannot write the trace file " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // With fclose as the deleter, the file is closed when the last copy of the pointer goes.
  return SharedFile(file, &std::fclose);
}

// The replayed HID exchange as a line of the simulated bridge's trace.
void WriteTraceLine(FILE* file, const record::HidTraceExchange& exchange) {
  devsim::Exchange line;
  line.kind = static_cast<devsim::ExchangeKind>(exchange.kind);
  line.report_id = exchange.report_id;
  line.requested_length = exchange.requested_length;
  line.ok = exchange.ok;
  line.bytes = exchange.bytes;
  std::fprintf(file, "%s\n", devsim::FormatExchange(line).c_str());
}

// The program leaves a replay at its first difference: what it would do next has no answer.
// `last_word` writes the program's own last output (its JSON document) first.
[[noreturn]] void LeaveReplay(const SharedFile& trace, const std::string& message,
                              const std::function<void(const std::string&)>& last_word) {
  // _Exit() below runs no destructors and need not flush stdio buffers, so each stream is flushed
  // by hand. The trace goes first, and stdout after `last_word`, which may have written to it.
  if (trace) std::fflush(trace.get());
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
  std::fflush(stderr);
  if (last_word) last_word(message);
  std::fflush(stdout);
  std::_Exit(kExitReplayDiffers);
}

// Forwards device work to the replay session and adds what belongs to the program: the trace file
// and a separate data folder.
class TracedReplaySession final : public platform::DeviceSession {
 public:
  TracedReplaySession(std::shared_ptr<record::Replayer> replayer, SharedFile trace)
      : replay_(std::move(replayer)), trace_(std::move(trace)) {}
  platform::DeviceBackends Backends() override { return replay_.Backends(); }
  void SetIdentities(std::vector<platform::DeviceIdentity> ids) override {
    replay_.SetIdentities(std::move(ids));
  }
  platform::DeviceLockStatus Hold(const platform::LockHolder& holder,
                                  const platform::DeviceLockWait& wait,
                                  std::string& error) override {
    return replay_.Hold(holder, wait, error);
  }
  bool Release(std::string& error) override { return replay_.Release(error); }
  bool Held() const override { return replay_.Held(); }
  platform::LockHolder BusyHolder() const override { return {}; }
  std::string BusyText() const override { return {}; }
  std::unique_ptr<platform::DeviceWatch> Watch() override { return replay_.Watch(); }
  bool Simulated() const override { return replay_.Simulated(); }
  // Copies of the replayed device's data go beside a real device's, in a folder of their own.
  std::string DataFolder() const override {
    // An empty state directory stays empty; appending to it would give "/replay" at the root of
    // the file system.
    const std::string state = firmware::DefaultStateDirectory();
    return state.empty() ? state : state + "/replay";
  }
  bool TraceWritten() override {
    // True without a trace. Otherwise fflush() pushes out the buffered lines, and ferror() also
    // reports a write that failed earlier.
    return !trace_ || (std::fflush(trace_.get()) == 0 && !std::ferror(trace_.get()));
  }
  record::ReplaySession& Replay() { return replay_; }

 private:
  record::ReplaySession replay_;
  SharedFile trace_;
};

}  // namespace

std::unique_ptr<platform::DeviceSession> WithRecording(
    std::unique_ptr<platform::DeviceSession> session, const SessionOptions& options,
    uint16_t vendor_id, uint16_t product_id, std::string& error) {
  // A null session is passed on as it is, so the error of whoever tried to open it survives.
  if (options.record_file.empty() || !session) return session;
  record::RecordingOptions recording;
  recording.path = options.record_file;
  recording.header.program = program_invocation_short_name;
  recording.header.version = CAPTOOLS_VERSION;
  recording.header.command_line = record::ProcessCommandLine();
  recording.vendor_id = vendor_id;
  recording.product_id = product_id;
  return record::RecordingSession::Open(std::move(session), std::move(recording), error);
}

std::unique_ptr<platform::DeviceSession> OpenReplaySession(const SessionOptions& options,
                                                           bool window, std::string& error) {
  // The recording is read before the trace file is opened: if it cannot be loaded, an existing
  // trace is not truncated.
  std::optional<record::ReplayScript> script = record::LoadReplayScript(options.replay_file, error);
  if (!script) return nullptr;
  SharedFile trace;
  if (!options.trace_file.empty()) {
    trace = OpenTraceFile(options.trace_file, error);
    if (!trace) return nullptr;
  }
  record::ReplayerOptions replay;
  replay.end_is_unplug = window;
  // Both captures are copies, so the callback does not depend on `options` living on. It also
  // means that on_replay_left must be set before this call; a later change has no effect on this
  // replay.
  replay.on_divergence = [trace, last_word = options.on_replay_left](const std::string& message) {
    LeaveReplay(trace, message, last_word);
  };
  if (trace) {
    // Without a trace the callback stays unset, so WriteTraceLine() never gets a null file.
    replay.on_hid_exchange = [trace](const record::HidTraceExchange& exchange) {
      WriteTraceLine(trace.get(), exchange);
    };
  }
  auto replayer = std::make_shared<record::Replayer>(std::move(*script), std::move(replay));
  return std::make_unique<TracedReplaySession>(std::move(replayer), std::move(trace));
}

std::optional<std::vector<std::pair<std::string, uint32_t>>> SimulatedAudioValues(
    platform::DeviceSession& session) {
  // A replay is asked first, since its values come from the recording and there is no simulated
  // machine to read.
  if (auto* replayed = dynamic_cast<TracedReplaySession*>(&session))
    return replayed->Replay().SimulatedValues();
  // A recording hides the simulated device behind it, so the cast goes to its inner session. A
  // real device fails the cast either way and gives nullopt, with nothing recorded.
  auto* recording = dynamic_cast<record::RecordingSession*>(&session);
  auto* simulated =
      dynamic_cast<devsim::SimAudioSession*>(recording ? &recording->Inner() : &session);
  if (simulated == nullptr) return std::nullopt;
  std::vector<std::pair<std::string, uint32_t>> values;
  for (const devsim::AudioCell& cell : simulated->Machine().Cells())
    values.emplace_back(cell.name, cell.value);
  // Reading has a side effect here: each call on a recorded simulated device hands the values to
  // the recording as well.
  if (recording != nullptr) recording->RecordSimulatedValues(values);
  return values;
}

}  // namespace app_session
