#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "apps/device_session/session_options.h"
#include "audio/audio_types.h"
#include "devsim/sim_audio_session.h"

namespace tonebox_cli {

// The command line of tonebox-cli, checked: a command with its operands in range.
struct CliArgs {
  std::string command;  // status, get, set, mute, switch, help
  audio::AudioChannel channel = audio::AudioChannel::kInput;  // get, set, mute
  std::string channel_name;
  uint8_t value = 0;  // set: the volume; mute and switch: 1 on, 0 off
  bool json = false;
  bool verbose = false;
  // The device: --simulate[=PROFILE], --sim-dir, --sim-fault, --wait (profile checked).
  app_session::SessionOptions session;
  devsim::SimPresenceInputs presence;  // --sim-headset, --sim-input, --sim-controller
};

// Parses argv; on a mistake returns nullopt and sets `error`.
std::optional<CliArgs> ParseCliArgs(int argc, char** argv, std::string& error);

// True when argv asks for --json, even when it is wrong otherwise (how a refusal is written).
bool WantsJson(int argc, char** argv);

// The help text.
std::string HelpText();

}  // namespace tonebox_cli
