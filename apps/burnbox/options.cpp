/*
 * Defines the window program's command line: its option table, its help and version texts, and the
 * checks on what was parsed. The program calls AnswerInformationOptions first, before it takes the
 * single-instance lock or starts Qt, so --help and --version also work while another copy runs.
 * ParseBurnboxArgs follows later and gives either complete arguments or an error text.
 */
#include "apps/burnbox/options.h"

#include <cstdio>
#include <string_view>

#include "apps/cli_common/option_table.h"
#include "apps/device_session/output_files.h"
#include "captools_version.h"

namespace burnbox_app {
namespace {

// The options of the window, which fill `args`. The window never waits for the device: it
// says who holds it, and the next refresh or Update tries again.
cli::OptionTable WindowOptions(BurnboxArgs& args) {
  cli::OptionTable table([](std::string_view arg, std::string& error) {
    error = "unknown argument " + std::string(arg);
    return false;
  });
  using cli::OptionValue;
  // An entry of its own lets --wait be refused with its reason rather than as an unknown argument.
  table.Add(cli::OptionSpec{
      "--wait", "", OptionValue::kNone,
      cli::Refuse("--wait is for the terminal tools: the window says who is using the "
                  "device")});
  app_session::AddSessionOptions(table, args.session);
  table.Add({
      {"--engineering", "", OptionValue::kNone, cli::SetTrue(args.engineering)},
      {"--verbose", "-v", OptionValue::kNone, cli::SetTrue(args.verbose)},
      {"--dir", "", OptionValue::kRequired, cli::StoreIn(args.dir)},
  });
  return table;
}

}  // namespace

bool AnswerInformationOptions(int argc, char** argv) {
  // Help is looked for first, so it wins when both --help and --version are given.
  if (!cli::FirstArgumentAmong(argc, argv, {"--help", "-h"}).empty()) {
    std::fputs(HelpText().c_str(), stdout);
    return true;
  }
  if (!cli::FirstArgumentAmong(argc, argv, {"--version", "-V"}).empty()) {
    std::fputs(VersionText().c_str(), stdout);
    return true;
  }
  return false;
}

std::optional<BurnboxArgs> ParseBurnboxArgs(int argc, char** argv, std::string& error) {
  BurnboxArgs args;
  // The table writes into the local args while parsing; on failure they are dropped, so the caller
  // does not see half-filled options.
  if (!WindowOptions(args).Parse(argc, argv, error)) return std::nullopt;
  // The session options are checked before the output files, and the first failure leaves its
  // reason in the error. The file list is empty here, whereas burnbox-cli passes its images and
  // dump file.
  if (!app_session::CheckSessionOptions(args.session, app_session::Family::kUpdater, error) ||
      !app_session::CheckOutputFiles(args.session, {}, error))
    return std::nullopt;
  return args;
}

std::string HelpText() {
  return "Usage: burnbox [OPTIONS]\n"
         "\n"
         "Updates the firmware of the USB HDMI capture device: the bridge chip's flash (*.hex) "
         "and\n"
         "the MCU (*.bin), from the images in --dir. One burnbox runs per user.\n"
         "\n"
         "Options:\n"
         "  --dir DIR               where the images and setting.cfg are (default: .)\n"
         "  --engineering           show the engineering panel below the update screen\n"
         "  --verbose               show the updater's diagnostic lines on standard error\n"
         "  --help                  this text\n"
         "  --version               the program's version\n" +
         app_session::SessionOptionsHelp(app_session::Family::kUpdater, false) +
         "\n`burnbox-cli --simulate unplug|plug` pulls the simulated device out and plugs it in\n"
         "again. While burnbox works with the device (a refresh, an update, a command of the\n"
         "engineering panel) it holds the device's lock: other programs wait or are refused.\n";
}

std::string VersionText() {
  // Starting from a std::string makes each + append text; two plain literals could not be added.
  return std::string("burnbox, Version 1.0.4.0 (capture tools ") + CAPTOOLS_VERSION + ")\n";
}

}  // namespace burnbox_app
