#pragma once

#include <functional>
#include <memory>
#include <string>

#include "apps/cli_common/device_claim.h"
#include "apps/tonebox-cli/cli_args.h"
#include "audio/audio_context.h"
#include "devsim/audio_state_file.h"
#include "devsim/audio_variants.h"

namespace tonebox_cli {

// The machine the tool works on and the audio layer on it: the real one (hidraw, V4L2, udev,
// the library lock in its system folder), or a simulated variant whose state is loaded from
// and saved to the state folder, with the presence inputs and faults the options set. The
// device is locked for the session's life (DeviceClaim): the state folder of the simulated
// one, the HID nodes of a real one.
class AudioSession {
 public:
  AudioSession() = default;
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  // Sets the session up as the arguments say and locks the device; false with `error` when
  // the state folder is unusable or the device is in use.
  bool Open(const CliArgs& args, std::string& error);
  // Saves what the command changed on the simulated device (nothing after a command that only
  // reads); false with `error` when it cannot be written.
  bool Save(std::string& error);

  audio::AudioContext& Audio() { return *audio_; }
  // Standard output for the command's result: false when a signal that ends the run has
  // taken it (the command then prints nothing).
  void SetOutputClaim(std::function<bool()> claim) { claim_output_ = std::move(claim); }
  bool ClaimOutput() const { return !claim_output_ || claim_output_(); }
  // The simulated machine; null for the real one.
  const devsim::SimAudioMachine* Simulated() const { return sim_.get(); }

 private:
  bool OpenSimulated(const CliArgs& args, audio::AudioEnvironment& environment, std::string& error);

  bool LockRealDevice(const CliArgs& args, platform::HidBackend& hid, std::string& error);

  cli::DeviceClaim claim_;
  std::function<bool()> claim_output_;
  std::shared_ptr<devsim::SimAudioMachine> sim_;
  std::unique_ptr<devsim::SimAudioStateFile> state_;
  std::vector<devsim::AudioCell> loaded_;  // as the folder held them
  std::unique_ptr<audio::AudioContext> audio_;
};

}  // namespace tonebox_cli
