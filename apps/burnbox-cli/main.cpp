// burnbox-cli: the firmware updater of the USB HDMI capture device, for the terminal.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "apps/burnbox-cli/cli_args.h"
#include "apps/burnbox-cli/commands.h"
#include "apps/burnbox-cli/device_session.h"
#include "apps/burnbox-cli/terminal_view.h"
#include "apps/cli_common/sim_options.h"
#include "updater_settings/settings.h"
#include "updater_settings/updater_options.h"

namespace {

using burnbox_cli::OutputMode;

bool IsEngineeringCommand(const std::string& command) {
  return command == "reg" || command == "iic" || command == "gpio" || command == "hdmi-info" ||
         command == "flash-id";
}

int Dispatch(burnbox_cli::CommandEnv& env) {
  const std::string& command = env.args.command;
  if (command == "info") return burnbox_cli::RunInfo(env);
  if (command == "update") return burnbox_cli::RunUpdate(env);
  if (command == "dump") return burnbox_cli::RunDump(env);
  if (IsEngineeringCommand(command)) return burnbox_cli::RunEngineering(env);
  std::fprintf(stderr, "burnbox-cli: unknown command '%s'\n%s", command.c_str(), burnbox_cli::HelpText("").c_str());
  return cli::kExitUsage;
}

int Run(const burnbox_cli::CliArgs& args) {
  const OutputMode mode = args.json ? OutputMode::kJson : (isatty(STDOUT_FILENO) ? OutputMode::kTerminal : OutputMode::kLines);
  burnbox_cli::TerminalView view(mode, args.yes, stdout);
  platform::StderrDebugSink stderr_sink;
  platform::NullDebugSink null_sink;
  platform::DebugSink& debug = args.verbose ? static_cast<platform::DebugSink&>(stderr_sink) : null_sink;

  updater_settings::Settings settings;
  updater_settings::LoadSettings(settings, args.dir);
  for (const std::string& warning : settings.warnings) {
    // With --verbose the debug output is standard error already.
    if (!args.verbose) std::fprintf(stderr, "burnbox-cli: %s\n", warning.c_str());
    debug.Write(warning + "\n");
  }
  burnbox_cli::DeviceSession session;
  std::string error;
  if (!session.Open(args, updater_settings::WantedVendorId(settings), updater_settings::WantedProductId(settings),
                    error)) {
    std::fprintf(stderr, "burnbox-cli: %s\n", error.c_str());
    return cli::kExitFailure;
  }
  firmware::UpdaterContext ctx(session.Clock(), debug, view);
  ctx.settings = std::move(settings);
  ctx.directory = args.dir;
  ctx.areas = updater_settings::BurnAreaFromSettings(ctx.settings);
  // The simulated device's USB string is kept beside its other state, not in the user's.
  if (session.Simulated()) ctx.state_directory = session.SimDirectory() + "/burnbox-state";

  cli::JsonValue doc = cli::JsonValue::Object();
  doc.Set("command", args.command);
  burnbox_cli::CommandEnv env{args, session, view, ctx, doc};
  int status = Dispatch(env);
  ctx.worker.Join();
  view.FinishProgress();
  if (!session.Save(error)) {
    std::fprintf(stderr, "burnbox-cli: the simulated device's state was not saved: %s\n", error.c_str());
    if (status == cli::kExitSuccess) status = cli::kExitFailure;
  }
  if (args.json) {
    cli::JsonValue messages = cli::JsonValue::Array();
    for (const std::string& message : view.Messages()) messages.Push(cli::JsonValue::String(message));
    doc.Set("messages", std::move(messages)).Set("exit_status", status);
    std::printf("%s\n", doc.Dump().c_str());
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto args = burnbox_cli::ParseCliArgs(argc, argv, error);
  if (!args) {
    std::fprintf(stderr, "burnbox-cli: %s\n\n%s", error.c_str(), burnbox_cli::HelpText("").c_str());
    return cli::kExitUsage;
  }
  if (args->help) {
    std::fputs(burnbox_cli::HelpText(args->command).c_str(), stdout);
    return cli::kExitSuccess;
  }
  return Run(*args);
}
