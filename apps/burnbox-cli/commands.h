#pragma once

#include "apps/burnbox-cli/cli_args.h"
#include "apps/burnbox-cli/device_session.h"
#include "apps/burnbox-cli/terminal_view.h"
#include "apps/cli_common/json_writer.h"
#include "apps/cli_common/pending_file.h"
#include "firmware/updater_context.h"

namespace burnbox_cli {

// What a command works with; the command fills `doc` for --json and prints otherwise.
struct CommandEnv {
  const CliArgs& args;
  DeviceSession& session;
  TerminalView& view;
  firmware::UpdaterContext& ctx;
  cli::JsonValue& doc;
  cli::PendingFile& pending;  // a file an interrupted run must not leave behind
};

// Each returns the tool's exit status.
int RunInfo(CommandEnv& env);
int RunUpdate(CommandEnv& env);
int RunDump(CommandEnv& env);
int RunEngineering(CommandEnv& env);

// "plug" and "unplug": only the simulated device's plugged state in its folder changes, so a
// window that has the device open keeps its own state.
bool IsPlugCommand(const std::string& command);
int RunPlug(const CliArgs& args);

}  // namespace burnbox_cli
