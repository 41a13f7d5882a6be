// burnbox-cli: the firmware updater of the USB HDMI capture device, for the terminal.
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "apps/burnbox-cli/cli_args.h"
#include "apps/burnbox-cli/commands.h"
#include "apps/burnbox-cli/device_session.h"
#include "apps/burnbox-cli/terminal_view.h"
#include "apps/cli_common/output_check.h"
#include "apps/cli_common/pending_file.h"
#include "apps/cli_common/signal_guard.h"
#include "apps/cli_common/sim_options.h"
#include "apps/cli_common/text_safety.h"
#include "apps/device_session/record_replay.h"
#include "captools_version.h"
#include "updater_settings/settings.h"
#include "updater_settings/updater_options.h"

namespace {

using burnbox_cli::OutputMode;

bool IsEngineeringCommand(const std::string& command) {
  return command == "reg" || command == "iic" || command == "gpio" || command == "hdmi-info" ||
         command == "flash-id";
}

bool IsKnownCommand(const std::string& command) {
  return command == "info" || command == "update" || command == "dump" ||
         IsEngineeringCommand(command) || burnbox_cli::IsPlugCommand(command);
}

int Dispatch(burnbox_cli::CommandEnv& env) {
  const std::string& command = env.args.command;
  if (command == "info") return burnbox_cli::RunInfo(env);
  if (command == "update") return burnbox_cli::RunUpdate(env);
  if (command == "dump") return burnbox_cli::RunDump(env);
  return burnbox_cli::RunEngineering(env);
}

// The one JSON document of a run that ended before or without a command's own document.
void PrintErrorDocument(const std::string& command, const std::string& error, int status) {
  cli::JsonValue doc = cli::JsonValue::Object();
  doc.Set("command", command).Set("error", error).Set("exit_status", status);
  std::printf("%s\n", doc.Dump().c_str());
}

// A mistake on the command line: the reason and the usage on standard error, or the JSON
// document with --json.
int UsageError(bool json, const std::string& command, const std::string& error) {
  if (json) {
    PrintErrorDocument(command, error, cli::kExitUsage);
  } else {
    std::fprintf(stderr, "burnbox-cli: %s\n\n%s", cli::TerminalSafe(error).c_str(),
                 burnbox_cli::HelpText("").c_str());
  }
  return cli::kExitUsage;
}

constexpr const char* kTraceNotWritten =
    "the trace or recording file could not be written completely";

// A failure found after the command ended (the device's state or the trace not written): the
// run fails, and its document says why unless the command's own error is there already.
void FailAfterCommand(cli::JsonValue& doc, int& status, const std::string& error) {
  std::fprintf(stderr, "burnbox-cli: %s\n", cli::TerminalSafe(error).c_str());
  if (!doc.Has("error")) doc.Set("error", error);
  if (status == cli::kExitSuccess || status == cli::kExitNothingToDo) status = cli::kExitFailure;
}

// Standard output must have taken everything the run printed.
int CheckStdout(int status) {
  if (cli::StreamWritten(stdout)) return status;
  std::fprintf(stderr, "burnbox-cli: standard output could not be written\n");
  return cli::kExitFailure;
}

// What the run did not get written: standard output, the trace file, the recording.
int CheckOutputs(burnbox_cli::DeviceSession& session, int status) {
  if (!session.TraceWritten()) {
    std::fprintf(stderr, "burnbox-cli: %s\n", kTraceNotWritten);
    status = cli::kExitFailure;
  }
  return CheckStdout(status);
}

// What the signal thread may reach of a running command.
struct RunState {
  cli::PendingFile pending;
  std::mutex mutex;                         // guards the pointers
  firmware::UpdaterContext* ctx = nullptr;  // while a command runs
  burnbox_cli::TerminalView* view = nullptr;

  void Attach(firmware::UpdaterContext* ctx_in, burnbox_cli::TerminalView* view_in) {
    std::lock_guard lock(mutex);
    ctx = ctx_in;
    view = view_in;
  }
  void RequestStop() {
    std::lock_guard lock(mutex);
    if (ctx != nullptr) ctx->stop_requested = true;
  }
  int SecondsLeft() {
    std::lock_guard lock(mutex);
    return view != nullptr ? view->SecondsLeftEstimate() : 1;
  }
};

int Run(const burnbox_cli::CliArgs& args, cli::SignalGuard& guard, RunState& state) {
  if (burnbox_cli::IsPlugCommand(args.command)) return burnbox_cli::RunPlug(args);
  const OutputMode mode =
      args.json ? OutputMode::kJson
                : (isatty(STDOUT_FILENO) ? OutputMode::kTerminal : OutputMode::kLines);
  updater_settings::Settings settings;
  updater_settings::LoadSettings(settings, args.dir);
  burnbox_cli::TerminalView view(mode, args.yes, settings, stdout);
  view.SetWritingListener([&guard](bool writing) { guard.SetWriting(writing); });
  platform::StderrDebugSink stderr_sink;
  platform::NullDebugSink null_sink;
  platform::DebugSink& debug =
      args.verbose ? static_cast<platform::DebugSink&>(stderr_sink) : null_sink;

  for (const updater_settings::SettingsWarning& warning : settings.warnings) {
    const std::string text = updater_texts::SettingsWarningText(warning);
    // With --verbose the debug output is standard error already.
    if (!args.verbose) std::fprintf(stderr, "burnbox-cli: %s\n", cli::TerminalSafe(text).c_str());
    debug.Write(text + "\n");
  }
  burnbox_cli::DeviceSession session;
  std::string error;
  if (!session.Open(args, updater_settings::WantedVendorId(settings),
                    updater_settings::WantedProductId(settings), error)) {
    if (!guard.ClaimFinalOutput()) return cli::kExitFailure;
    if (args.json) {
      PrintErrorDocument(args.command, error, cli::kExitFailure);
    } else {
      std::fprintf(stderr, "burnbox-cli: %s\n", cli::TerminalSafe(error).c_str());
    }
    return CheckOutputs(session, cli::kExitFailure);
  }
  firmware::UpdaterContext ctx(session.Clock(), debug, view, settings);
  ctx.directory = args.dir;
  ctx.areas = updater_settings::BurnAreaFromSettings(ctx.settings);
  state.Attach(&ctx, &view);
  // The simulated device's USB string is kept beside its other state, not in the user's.
  if (session.Simulated()) ctx.state_directory = session.DataFolder();

  cli::JsonValue doc = cli::JsonValue::Object();
  doc.Set("command", args.command);
  burnbox_cli::CommandEnv env{args, session, view, ctx, doc, state.pending};
  int status = Dispatch(env);
  ctx.worker.Join();
  guard.SetWriting(false);
  view.FinishProgress();
  if (!session.Save(error)) {
    doc.Set("state_error", error);
    FailAfterCommand(doc, status, "the simulated device's state was not saved: " + error);
  }
  // The document tells the run's end: a trace or recording that was not written fails it here,
  // before the document is printed.
  if (!session.TraceWritten()) FailAfterCommand(doc, status, kTraceNotWritten);
  state.Attach(nullptr, nullptr);
  if (!guard.ClaimFinalOutput()) return status;  // a signal is ending the run
  if (args.json) {
    cli::JsonValue messages = cli::JsonValue::Array();
    for (const std::string& message : view.Messages())
      messages.Push(cli::JsonValue::String(message));
    doc.Set("messages", std::move(messages)).Set("exit_status", status);
    std::printf("%s\n", doc.Dump().c_str());
  }
  return CheckStdout(status);
}

}  // namespace

int main(int argc, char** argv) {
  cli::IgnoreBrokenPipe();
  std::string error;
  const bool json = burnbox_cli::WantsJson(argc, argv);
  auto args = burnbox_cli::ParseCliArgs(argc, argv, error);
  if (!args) return UsageError(json, "", error);
  // A replay that differs from its recording ends the run at once; its document says why.
  if (args->json) {
    args->session.on_replay_left = [command = args->command](const std::string& message) {
      PrintErrorDocument(command, message, app_session::kExitReplayDiffers);
    };
  }
  if (args->version) {
    if (args->json) {
      cli::JsonValue doc = cli::JsonValue::Object();
      doc.Set("version", CAPTOOLS_VERSION).Set("exit_status", 0);
      std::printf("%s\n", doc.Dump().c_str());
    } else {
      std::printf("burnbox-cli (capture tools %s)\n", CAPTOOLS_VERSION);
    }
    return cli::StreamWritten(stdout) ? cli::kExitSuccess : cli::kExitFailure;
  }
  if (args->help) {
    if (args->json) {
      cli::JsonValue doc = cli::JsonValue::Object();
      doc.Set("command", args->command)
          .Set("help", burnbox_cli::HelpText(args->command))
          .Set("exit_status", 0);
      std::printf("%s\n", doc.Dump().c_str());
    } else {
      std::fputs(burnbox_cli::HelpText(args->command).c_str(), stdout);
    }
    return cli::StreamWritten(stdout) ? cli::kExitSuccess : cli::kExitFailure;
  }
  if (!IsKnownCommand(args->command)) {
    return UsageError(args->json, args->command, "unknown command '" + args->command + "'");
  }
  RunState state;
  cli::SignalGuard::Callbacks callbacks;
  callbacks.on_deferred = [&state](int) { state.RequestStop(); };
  callbacks.seconds_left = [&state] { return state.SecondsLeft(); };
  callbacks.on_interrupt = [&state, &args](int signal) {
    state.pending.RemoveNow();
    const std::string text = "interrupted by " + cli::SignalName(signal);
    if (args->json) {
      cli::JsonValue doc = cli::JsonValue::Object();
      doc.Set("command", args->command).Set("error", text).Set("exit_status", 128 + signal);
      const std::string line = doc.Dump() + "\n";
      [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
    } else {
      const std::string line = "burnbox-cli: " + text + "\n";
      [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    }
  };
  cli::SignalGuard guard("burnbox-cli", callbacks);
  return Run(*args, guard, state);
}
