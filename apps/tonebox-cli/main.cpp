// tonebox-cli: the audio mixer's terminal tool.
#include <cstdio>
#include <string>

#include "apps/cli_common/json_writer.h"
#include "apps/cli_common/sim_options.h"
#include "apps/tonebox-cli/audio_session.h"
#include "apps/tonebox-cli/cli_args.h"
#include "apps/tonebox-cli/commands.h"

namespace {

// An error before any command ran: on standard error, or as the one JSON document.
int EarlyFailure(bool json, const std::string& error) {
  if (json) {
    cli::JsonValue document = cli::JsonValue::Object();
    document.Set("ok", false);
    document.Set("error", error);
    std::printf("%s\n", document.Dump().c_str());
  } else {
    std::fprintf(stderr, "tonebox-cli: %s\n", error.c_str());
  }
  return cli::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto args = tonebox_cli::ParseCliArgs(argc, argv, error);
  if (!args) {
    std::fprintf(stderr, "tonebox-cli: %s\n(try tonebox-cli --help)\n", error.c_str());
    return cli::kExitUsage;
  }
  if (args->command == "help") {
    std::fputs(tonebox_cli::HelpText().c_str(), stdout);
    return cli::kExitSuccess;
  }
  tonebox_cli::AudioSession session;
  if (!session.Open(*args, error)) return EarlyFailure(args->json, error);
  const int status = tonebox_cli::RunCommand(*args, session);
  if (!session.Save(error)) {
    // The command's own document is out already; the state could not be kept.
    std::fprintf(stderr, "tonebox-cli: %s\n", error.c_str());
    return cli::kExitFailure;
  }
  return status;
}
