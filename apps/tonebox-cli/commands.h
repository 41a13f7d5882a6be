#pragma once

#include "apps/tonebox-cli/audio_session.h"
#include "apps/tonebox-cli/cli_args.h"

namespace tonebox_cli {

// Finds the device and runs the command of `args` on it, printing the result as text or as
// one JSON document. Returns the exit status: 0 success, 1 failure, 3 no device.
int RunCommand(const CliArgs& args, AudioSession& session);

}  // namespace tonebox_cli
