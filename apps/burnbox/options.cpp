#include "apps/burnbox/options.h"

#include <string_view>

#include "apps/cli_common/option_parsing.h"
#include "captools_version.h"

namespace burnbox_app {
namespace {

bool Has(int argc, char** argv, std::string_view a, std::string_view b) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == a || arg == b) return true;
  }
  return false;
}

}  // namespace

bool WantsHelp(int argc, char** argv) {
  return Has(argc, argv, "--help", "-h");
}
bool WantsVersion(int argc, char** argv) {
  return Has(argc, argv, "--version", "-V");
}

std::optional<BurnboxArgs> ParseBurnboxArgs(int argc, char** argv, std::string& error) {
  BurnboxArgs args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const app_session::OptionTaken taken =
        app_session::TakeSessionOption(arg, i, argc, argv, args.session, error);
    if (taken == app_session::OptionTaken::kError) return std::nullopt;
    if (arg == "--wait") {
      // The window never waits for the device: it says who holds it, and the next refresh
      // or Update tries again.
      error = "--wait is for the terminal tools: the window says who is using the device";
      return std::nullopt;
    }
    if (taken == app_session::OptionTaken::kTaken) continue;
    if (arg == "--engineering") {
      args.engineering = true;
    } else if (arg == "--verbose" || arg == "-v") {
      args.verbose = true;
    } else if (cli::OptionMatches(arg, "--dir")) {
      if (!cli::TakeOptionValue(arg, "--dir", i, argc, argv, args.dir, error)) return std::nullopt;
    } else {
      error = "unknown argument " + std::string(arg);
      return std::nullopt;
    }
  }
  if (!app_session::CheckSessionOptions(args.session, app_session::Family::kUpdater, error))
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
  return std::string("burnbox, Version 1.0.4.0 (capture tools ") + CAPTOOLS_VERSION + ")\n";
}

}  // namespace burnbox_app
