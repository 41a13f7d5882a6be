#include "apps/tonebox-cli/audio_session.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "apps/cli_common/sim_options.h"
#include "audio/hid_identities.h"
#include "devsim/faulty_backends.h"
#include "devsim/sim_state_files.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/udev_usb_backend.h"
#include "platform/linux/v4l2_video_backend.h"
#include "vendorlib/library_adapter.h"
#include "vendorlib/library_lock.h"

namespace tonebox_cli {
namespace {

// The trace lines on standard error, each ending in a line feed.
class TraceLineSink final : public platform::DebugSink {
 public:
  void Write(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
  }
};

}  // namespace

bool AudioSession::Open(const CliArgs& args, std::string& error) {
  audio::AudioEnvironment environment;
  if (args.verbose) environment.trace_sink = std::make_shared<TraceLineSink>();
  if (args.simulate) {
    if (!OpenSimulated(args, environment, error)) return false;
  } else {
    environment.hid = std::make_shared<platform::HidrawBackend>();
    environment.video = std::make_shared<platform::V4l2VideoBackend>();
    environment.usb = std::make_shared<platform::UdevUsbBackend>();
    environment.clock = std::make_shared<platform::RealClock>();
    environment.lock_directory = vendorlib::DefaultLockDirectory();
    if (!LockRealDevice(args, *environment.hid, error)) return false;
  }
  audio_ = std::make_unique<audio::AudioContext>(std::move(environment));
  return true;
}

bool AudioSession::OpenSimulated(const CliArgs& args, audio::AudioEnvironment& environment,
                                 std::string& error) {
  const std::optional<devsim::AudioProfile> profile = devsim::FindAudioProfile(args.profile);
  if (!profile) {
    error = "unknown simulation profile '" + args.profile + "'";
    return false;
  }
  devsim::SimAudioMachineOptions options;
  const audio::HidIdentity product = audio::AudioHidIdentities()[1];
  options.bridge_vendor_id = product.vendor_id;
  options.bridge_product_id = product.product_id;
  sim_ = std::make_shared<devsim::SimAudioMachine>(profile->type, options);
  const std::string directory = args.sim_dir.empty() ? cli::DefaultSimDirectory() : args.sim_dir;
  if (!claim_.ClaimStateFolder(directory, args.wait, error)) return false;
  devsim::RemoveLeftoverTemporaries(directory, devsim::SimAudioStateFile::FileNames());
  state_ = std::make_unique<devsim::SimAudioStateFile>(directory);
  if (!state_->Load(*sim_, error)) return false;
  loaded_ = sim_->Cells();
  // The presence inputs change the simulated device as a user plugging things would: they are
  // kept like the values the command writes.
  if (args.sim_headset) sim_->SetHeadset(*args.sim_headset);
  if (args.sim_input) sim_->SetInputAudio(*args.sim_input);
  if (args.sim_controller) sim_->SetController(*args.sim_controller);
  auto faults = std::make_shared<devsim::FaultSchedule>(args.sim_faults);
  environment.hid = std::make_shared<devsim::FaultyHidBackend>(sim_->Hid(), faults);
  if (sim_->Video())
    environment.video = std::make_shared<devsim::FaultyVideoBackend>(sim_->Video(), faults);
  environment.usb = sim_->Usb();
  // The simulated device needs no real waits: its settle delays and polls take no time.
  environment.clock = std::make_shared<platform::VirtualClock>();
  environment.waiter = std::make_shared<vendorlib::StretchedWorkerWaiter>(20);
  environment.lock_directory = directory;
  return true;
}

bool AudioSession::LockRealDevice(const CliArgs& args, platform::HidBackend& hid,
                                  std::string& error) {
  std::vector<std::string> nodes;
  if (auto interfaces = hid.Enumerate()) {
    for (const platform::HidInterfaceInfo& info : *interfaces) {
      for (const audio::HidIdentity& identity : audio::AudioHidIdentities()) {
        if (info.vendor_id == identity.vendor_id && info.product_id == identity.product_id)
          nodes.push_back(info.path);
      }
    }
  }
  return claim_.ClaimNodes(nodes, args.wait, error);
}

bool AudioSession::Save(std::string& error) {
  if (!sim_) return true;
  // A run that changed nothing (a command that only reads) writes nothing.
  const std::vector<devsim::AudioCell> now = sim_->Cells();
  bool changed = now.size() != loaded_.size();
  for (size_t i = 0; !changed && i < now.size(); ++i) changed = now[i].value != loaded_[i].value;
  if (!changed) return true;
  return state_->Save(*sim_, error);
}

}  // namespace tonebox_cli
