#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apps/device_session/session_options.h"

namespace burnbox_cli {

// The command line of burnbox-cli.
struct CliArgs {
  std::string command;  // info, update, dump, reg, iic, gpio, hdmi-info, flash-id, plug, unplug
  std::vector<std::string> operands;
  std::string dir = ".";  // where the images and setting.cfg are
  bool yes = false;       // answer the dialog's warnings with OK
  bool json = false;      // one JSON document on standard output
  bool verbose = false;   // diagnostic lines on standard error
  bool help = false;
  bool version = false;                 // --version: print the version and do nothing else
  app_session::SessionOptions session;  // the device: real or simulated, --wait
  std::optional<std::string> area;      // --area entire | firmware,private,customized
};

// Parses argv; on a mistake returns nullopt and sets `error`.
std::optional<CliArgs> ParseCliArgs(int argc, char** argv, std::string& error);

// True when argv asks for --json, even when it is wrong otherwise (how a refusal is written).
bool WantsJson(int argc, char** argv);

// The help text: the overview, or one command's.
std::string HelpText(const std::string& command);

}  // namespace burnbox_cli
