#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/tonebox-cli/cli_args.h"
#include "audio/audio_context.h"
#include "platform/device_session.h"

namespace tonebox_cli {

// The device the tool works on, as the options choose it (apps/device_session), and the audio
// layer on it. The device is held for the session's life: the state folder of the simulated
// one (whose values are taken up first and saved at the end when the command changed them),
// the HID nodes of a real one.
class AudioSession {
 public:
  AudioSession() = default;
  ~AudioSession();
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  // Sets the session up as the arguments say and takes the device; false with `error` when
  // the state folder is unusable or the device is in use.
  bool Open(const CliArgs& args, std::string& error);
  // Gives the device back, with what the command changed on the simulated device saved
  // (nothing after a command that only reads); false with `error` when it cannot be written.
  bool Save(std::string& error);

  audio::AudioContext& Audio() { return *audio_; }
  // Standard output for the command's result: false when a signal that ends the run has
  // taken it (the command then prints nothing).
  void SetOutputClaim(std::function<bool()> claim) { claim_output_ = std::move(claim); }
  bool ClaimOutput() const { return !claim_output_ || claim_output_(); }
  // The simulated device's values (recorded or replayed with the session); nullopt for the
  // real device.
  std::optional<std::vector<std::pair<std::string, uint32_t>>> SimulatedValues();

 private:
  bool Take(const CliArgs& args, std::string& error);

  std::function<bool()> claim_output_;
  std::unique_ptr<platform::DeviceSession> session_;
  std::unique_ptr<audio::AudioContext> audio_;
};

}  // namespace tonebox_cli
