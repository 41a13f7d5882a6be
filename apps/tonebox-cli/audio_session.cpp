/*
 * Runs the terminal mixer's device session from opening to release. Open() checks the output
 * files, opens the session, names the identities, takes the lock and only then builds the audio
 * context on the session's backends. Any failure on the way returns false before the context
 * exists. Save() ends the hold and reports a failed release; the destructor is the fallback when
 * it was not called.
 */
#include "apps/tonebox-cli/audio_session.h"

#include <cstdio>
#include <string_view>

#include "apps/device_session/audio_session.h"
#include "apps/device_session/output_files.h"
#include "apps/device_session/record_replay.h"
#include "apps/device_session/run_hold.h"
#include "audio/hid_identities.h"
#include "vendorlib/library_adapter.h"

namespace tonebox_cli {
namespace {

// The trace lines on standard error, each ending in a line feed.
class TraceLineSink final : public platform::DebugSink {
 public:
  void Write(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    // A line feed is added only where one is missing. Testing for empty first matters, since
    // back() on an empty view is undefined.
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
};

}  // namespace

AudioSession::~AudioSession() {
  // A destructor has no way to return the error, so it is dropped here; call Save() to learn of
  // it.
  std::string ignored;
  if (session_ && session_->Held()) session_->Release(ignored);
}

bool AudioSession::Open(const CliArgs& args, std::string& error) {
  // This comes before the session opens, because opening a replay with --trace already truncates
  // the trace file.
  if (!app_session::CheckOutputFiles(args.session, {}, error)) return false;
  session_ = app_session::OpenMixerSession(args.session, args.presence,
                                           app_session::SimTime::kVirtual, error);
  if (!session_) return false;
  std::vector<platform::DeviceIdentity> identities;
  for (const audio::HidIdentity& identity : audio::AudioHidIdentities())
    identities.push_back({identity.vendor_id, identity.product_id});
  // The identities must be set before Take(), since the real machine's lock covers the device
  // nodes that match them.
  session_->SetIdentities(std::move(identities));
  if (!Take(args, error)) return false;

  const platform::DeviceBackends backends = session_->Backends();
  audio::AudioEnvironment environment;
  if (args.verbose) environment.trace_sink = std::make_shared<TraceLineSink>();
  environment.hid = backends.hid;
  environment.video = backends.video;
  environment.usb = backends.usb;
  environment.clock = backends.clock;
  environment.lock_directory = backends.library_lock_folder;
  // The simulated device (or a recording) answers at once; a busy machine must not turn that
  // into a time-out.
  if (args.session.simulate || !args.session.replay_file.empty())
    environment.waiter = std::make_shared<vendorlib::StretchedWorkerWaiter>(20);
  audio_ = std::make_unique<audio::AudioContext>(std::move(environment));
  return true;
}

// Needs an open session, as it dereferences session_. Whether a busy device is waited for or
// refused at once depends on --wait.
bool AudioSession::Take(const CliArgs& args, std::string& error) {
  // One command is one short exchange: a window that meets it waits for it.
  return app_session::HoldForRun(*session_, {0, "tonebox-cli", false}, args.session.wait, error);
}

std::optional<std::vector<std::pair<std::string, uint32_t>>> AudioSession::SimulatedValues() {
  // Before a successful open there is no session, and the answer is the same nullopt as for a real
  // device.
  return session_ ? app_session::SimulatedAudioValues(*session_) : std::nullopt;
}

bool AudioSession::Save(std::string& error) {
  // With nothing held there is nothing to release, so this counts as success, also when Open()
  // failed early.
  if (!session_ || !session_->Held()) return true;
  return session_->Release(error);
}

}  // namespace tonebox_cli
