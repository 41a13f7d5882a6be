#include "apps/tonebox-cli/audio_session.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "apps/cli_common/sim_options.h"
#include "audio/hid_identities.h"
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
  state_ = std::make_unique<devsim::SimAudioStateFile>(directory);
  if (!state_->Load(*sim_, error)) return false;
  if (args.sim_headset) sim_->SetHeadset(*args.sim_headset);
  if (args.sim_input) sim_->SetInputAudio(*args.sim_input);
  if (args.sim_controller) sim_->SetController(*args.sim_controller);
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec) {
    error = directory + ": " + ec.message();
    return false;
  }
  environment.hid = sim_->Hid();
  environment.video = sim_->Video();
  environment.usb = sim_->Usb();
  // The simulated device needs no real waits: its settle delays and polls take no time.
  environment.clock = std::make_shared<platform::VirtualClock>();
  environment.waiter = std::make_shared<vendorlib::StretchedWorkerWaiter>(20);
  environment.lock_directory = directory;
  return true;
}

bool AudioSession::Save(std::string& error) {
  if (!sim_) return true;
  return state_->Save(*sim_, error);
}

}  // namespace tonebox_cli
