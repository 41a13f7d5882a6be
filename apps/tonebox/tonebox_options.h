#pragma once

#include <optional>
#include <string>

#include "apps/device_session/session_options.h"

namespace tonebox_app {

// The command line of tonebox, checked.
struct ToneboxOptions {
  std::string setting_directory = ".";  // --dir: the folder of setting.cfg
  // The device: --simulate[=PROFILE], --sim-dir, --sim-fault, --wait (the profile checked and
  // filled in).
  app_session::SessionOptions session;
  int sim_type = 0;  // the profile's hardware variant
};

// Parses the arguments left after Qt took its own (main answers --help and --version before);
// nullopt with `error` on a mistake.
std::optional<ToneboxOptions> ParseToneboxOptions(int argc, char** argv, std::string& error);

std::string ToneboxHelpText();
std::string ToneboxVersionText();

}  // namespace tonebox_app
