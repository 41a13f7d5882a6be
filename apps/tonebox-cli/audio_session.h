#pragma once

#include <memory>
#include <string>

#include "apps/tonebox-cli/cli_args.h"
#include "audio/audio_context.h"
#include "devsim/audio_state_file.h"
#include "devsim/audio_variants.h"

namespace tonebox_cli {

// The machine the tool works on and the audio layer on it: the real one (hidraw, V4L2, udev,
// the library lock in its system folder), or a simulated variant whose state is loaded from
// and saved to the state folder, with the presence inputs the options set.
class AudioSession {
 public:
  AudioSession() = default;
  AudioSession(const AudioSession&) = delete;
  AudioSession& operator=(const AudioSession&) = delete;

  // Sets the session up as the arguments say; false with `error` on an unreadable state folder.
  bool Open(const CliArgs& args, std::string& error);
  // Saves the simulated device's state; false with `error` when it cannot be written.
  bool Save(std::string& error);

  audio::AudioContext& Audio() { return *audio_; }
  // The simulated machine; null for the real one.
  const devsim::SimAudioMachine* Simulated() const { return sim_.get(); }

 private:
  bool OpenSimulated(const CliArgs& args, audio::AudioEnvironment& environment, std::string& error);

  std::shared_ptr<devsim::SimAudioMachine> sim_;
  std::unique_ptr<devsim::SimAudioStateFile> state_;
  std::unique_ptr<audio::AudioContext> audio_;
};

}  // namespace tonebox_cli
