// tonebox-cli: the audio mixer's terminal tool.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "apps/cli_common/json_writer.h"
#include "apps/cli_common/output_check.h"
#include "apps/cli_common/signal_guard.h"
#include "apps/cli_common/sim_options.h"
#include "apps/cli_common/text_safety.h"
#include "apps/device_session/record_replay.h"
#include "apps/tonebox-cli/audio_session.h"
#include "apps/tonebox-cli/cli_args.h"
#include "apps/tonebox-cli/commands.h"
#include "captools_version.h"

namespace {

// An error before any command ran: on standard error, or as the one JSON document.
int EarlyFailure(bool json, const std::string& error, int status) {
  if (json) {
    cli::JsonValue document = cli::JsonValue::Object();
    document.Set("ok", false);
    document.Set("error", error);
    document.Set("exit_status", status);
    std::printf("%s\n", document.Dump().c_str());
  } else {
    std::fprintf(stderr, "tonebox-cli: %s\n", cli::TerminalSafe(error).c_str());
    if (status == cli::kExitUsage) std::fprintf(stderr, "(try tonebox-cli --help)\n");
  }
  return status;
}

// Standard output must have taken everything the run printed.
int CheckOutput(int status) {
  if (cli::StreamWritten(stdout)) return status;
  std::fprintf(stderr, "tonebox-cli: standard output could not be written\n");
  return cli::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  cli::IgnoreBrokenPipe();
  std::string error;
  const bool json = tonebox_cli::WantsJson(argc, argv);
  auto args = tonebox_cli::ParseCliArgs(argc, argv, error);
  if (!args) return CheckOutput(EarlyFailure(json, error, cli::kExitUsage));
  // A replay that differs from its recording ends the run at once; its document says why.
  if (args->json) {
    args->session.on_replay_left = [](const std::string& message) {
      EarlyFailure(true, message, app_session::kExitReplayDiffers);
    };
  }
  if (args->command == "version") {
    if (args->json) {
      cli::JsonValue document = cli::JsonValue::Object();
      document.Set("ok", true).Set("version", CAPTOOLS_VERSION).Set("exit_status", 0);
      std::printf("%s\n", document.Dump().c_str());
    } else {
      std::printf("tonebox-cli (capture tools %s)\n", CAPTOOLS_VERSION);
    }
    return CheckOutput(cli::kExitSuccess);
  }
  if (args->command == "help") {
    if (args->json) {
      cli::JsonValue document = cli::JsonValue::Object();
      document.Set("ok", true).Set("help", tonebox_cli::HelpText()).Set("exit_status", 0);
      std::printf("%s\n", document.Dump().c_str());
    } else {
      std::fputs(tonebox_cli::HelpText().c_str(), stdout);
    }
    return CheckOutput(cli::kExitSuccess);
  }
  // Every command is one short exchange: a signal ends the run at once, with the JSON
  // document when one was asked for. What the device took stays in its state folder only if
  // the run gets to save it; the folder always holds a whole state.
  cli::SignalGuard::Callbacks callbacks;
  callbacks.on_interrupt = [json = args->json](int signal) {
    const std::string text = "interrupted by " + cli::SignalName(signal);
    std::string line;
    if (json) {
      cli::JsonValue document = cli::JsonValue::Object();
      document.Set("ok", false).Set("error", text).Set("exit_status", 128 + signal);
      line = document.Dump() + "\n";
    } else {
      line = "tonebox-cli: " + text + "\n";
    }
    [[maybe_unused]] const ssize_t n =
        ::write(json ? STDOUT_FILENO : STDERR_FILENO, line.data(), line.size());
  };
  cli::SignalGuard guard("tonebox-cli", callbacks);
  tonebox_cli::AudioSession session;
  if (!session.Open(*args, error)) {
    if (!guard.ClaimFinalOutput()) return cli::kExitFailure;
    return CheckOutput(EarlyFailure(args->json, error, cli::kExitFailure));
  }
  session.SetOutputClaim([&guard] { return guard.ClaimFinalOutput(); });
  const int status = tonebox_cli::RunCommand(*args, session);
  if (!session.Save(error)) {
    // The command's own document is out already; the state could not be kept.
    std::fprintf(stderr, "tonebox-cli: %s\n", cli::TerminalSafe(error).c_str());
    return CheckOutput(cli::kExitFailure);
  }
  return CheckOutput(status);
}
