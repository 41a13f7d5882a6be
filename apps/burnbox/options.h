#pragma once

#include <optional>
#include <string>

#include "apps/device_session/session_options.h"

namespace burnbox_app {

// The command line of burnbox.
struct BurnboxArgs {
  std::string dir = ".";                // where the images and setting.cfg are
  app_session::SessionOptions session;  // the real or the simulated device, --wait
  bool engineering = false;             // show the engineering panel
  bool verbose = false;                 // the updater's diagnostic lines on standard error
};

// Parses argv (after Qt has taken its own options); nullopt with `error` on a mistake.
std::optional<BurnboxArgs> ParseBurnboxArgs(int argc, char** argv, std::string& error);

// Prints the help text (--help, -h) or else the version (--version, -V) when any argument asks
// for it, before anything else runs (also without a display or with another copy running);
// true when it did.
bool AnswerInformationOptions(int argc, char** argv);

std::string HelpText();
std::string VersionText();

}  // namespace burnbox_app
