#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_types.h"
#include "devsim/fault_injection.h"

namespace tonebox_cli {

// The command line of tonebox-cli, checked: a command with its operands in range.
struct CliArgs {
  std::string command;  // status, get, set, mute, switch, help
  audio::AudioChannel channel = audio::AudioChannel::kInput;  // get, set, mute
  std::string channel_name;
  uint8_t value = 0;  // set: the volume; mute and switch: 1 on, 0 off
  bool json = false;
  bool verbose = false;
  bool simulate = false;
  std::string profile = "type0";
  std::string sim_dir;  // empty: the default folder
  std::optional<uint8_t> sim_headset;
  std::optional<uint8_t> sim_input;
  std::optional<uint8_t> sim_controller;
  std::vector<devsim::ExchangeFault> sim_faults;  // --sim-fault KIND@N, in order
  bool wait = false;                              // wait for a device another program uses
};

// The options that take a value as the next argument ("--sim-dir DIR").
inline constexpr const char* kValueOptions[] = {"--sim-dir", "--sim-fault"};

// Parses argv; on a mistake returns nullopt and sets `error`.
std::optional<CliArgs> ParseCliArgs(int argc, char** argv, std::string& error);

// The help text.
std::string HelpText();

}  // namespace tonebox_cli
