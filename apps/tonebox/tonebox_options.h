#pragma once

#include <optional>
#include <string>

namespace tonebox_app {

// The command line of tonebox, checked.
struct ToneboxOptions {
  std::string setting_directory = ".";  // --dir: the folder of setting.cfg
  bool simulate = false;
  std::string profile = "type0";  // --simulate=PROFILE
  int sim_type = 0;               // the profile's hardware variant
  std::string sim_dir;            // empty: the default state folder
};

// Parses the arguments left after Qt took its own (main answers --help and --version before);
// nullopt with `error` on a mistake.
std::optional<ToneboxOptions> ParseToneboxOptions(int argc, char** argv, std::string& error);

std::string ToneboxHelpText();
std::string ToneboxVersionText();

}  // namespace tonebox_app
