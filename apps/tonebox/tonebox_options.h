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

// Prints the help text or the version when an argument asks for it (--help, -h, --version;
// the first of them counts), before anything else runs (also without a display or with another
// copy running); true when it did.
bool AnswerInformationOptions(int argc, char** argv);

// Parses the arguments left after Qt took its own (AnswerInformationOptions came before);
// nullopt with `error` on a mistake.
std::optional<ToneboxOptions> ParseToneboxOptions(int argc, char** argv, std::string& error);

std::string ToneboxHelpText();
std::string ToneboxVersionText();

}  // namespace tonebox_app
