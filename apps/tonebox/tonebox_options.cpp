/*
 * Turns tonebox's command line into a checked ToneboxOptions, and answers --help and --version
 * before that. main calls AnswerInformationOptions first and ends when it returns true;
 * ParseToneboxOptions runs later, once the QApplication exists. Parsing writes straight into one
 * local ToneboxOptions through the table that WindowOptions builds, and the session checks then
 * run on the same object. A mistake comes back as nullopt with its text in `error`, which main
 * prints before it exits with 64.
 */
#include "apps/tonebox/tonebox_options.h"

#include <cstdio>
#include <string_view>

#include "apps/cli_common/option_table.h"
#include "apps/device_session/audio_session.h"
#include "apps/device_session/output_files.h"
#include "captools_version.h"
#include "devsim/audio_variants.h"

namespace tonebox_app {
namespace {

// The options of the window, which fill `options`: --dir and the device's.
cli::OptionTable WindowOptions(ToneboxOptions& options) {
  // The fallback for arguments that match no option: the window takes no positional arguments, so
  // a stray word is refused like a misspelt option.
  cli::OptionTable table([](std::string_view arg, std::string& error) {
    error = "unknown option '" + std::string(arg) + "'";
    return false;
  });
  // The table stores into `options` after this function has returned, so `options` must outlive
  // it.
  table.Add(cli::OptionSpec{"--dir", "", cli::OptionValue::kRequired,
                            cli::StoreIn(options.setting_directory)});
  app_session::AddSessionOptions(table, options.session);
  return table;
}

}  // namespace

bool AnswerInformationOptions(int argc, char** argv) {
  const std::string_view asked = cli::FirstArgumentAmong(argc, argv, {"--help", "-h", "--version"});
  if (asked.empty()) return false;
  // --help and -h share the second branch. The text is a temporary string that lives until fputs
  // returns, so its c_str() stays valid for the call.
  std::fputs(asked == "--version" ? ToneboxVersionText().c_str() : ToneboxHelpText().c_str(),
             stdout);
  return true;
}

std::optional<ToneboxOptions> ParseToneboxOptions(int argc, char** argv, std::string& error) {
  ToneboxOptions options;
  if (!WindowOptions(options).Parse(argc, argv, error)) return std::nullopt;
  // The default is ".", so an empty folder here means that --dir was given an empty value.
  if (options.setting_directory.empty()) {
    error = "--dir needs a folder";
    return std::nullopt;
  }
  // The first check that fails ends the chain, so `error` keeps its message.
  if (!app_session::CheckSessionOptions(options.session, app_session::Family::kMixer, error) ||
      !app_session::CheckMixerSessionOptions(options.session, error) ||
      !app_session::CheckOutputFiles(options.session, {}, error)) {
    return std::nullopt;
  }
  // The lookup result is dereferenced without a test, so this must stay behind the checks above.
  // Without --simulate the type stays 0.
  if (options.session.simulate)
    options.sim_type = devsim::FindAudioProfile(options.session.profile)->type;
  return options;
}

// Kept by hand: an option added to the table does not show up here by itself.
std::string ToneboxHelpText() {
  return "Usage: tonebox [OPTIONS]\n"
         "\n"
         "The audio mixer of the USB HDMI capture device: the volume and mute of its input\n"
         "audio, earphone and microphone, kept in step with the device while it is plugged in.\n"
         "Only one tonebox runs per user; a second start brings the running window to the\n"
         "front and ends.\n"
         "\n"
         "Options:\n"
         "  --dir DIR              the folder of setting.cfg, the defaults of \"Set as default\"\n"
         "                         (default: the current folder)\n"
         "  --simulate[=PROFILE]   use a simulated device; profiles: type0 ... type6 (the\n"
         "                         hardware variants, default type0) and unplugged\n"
         "  --sim-dir DIR          where the simulated device keeps its state, shared with\n"
         "                         tonebox-cli and burnbox-cli (default\n"
         "                         ${XDG_STATE_HOME:-$HOME/.local/state}/capture-sim)\n"
         "  --sim-fault KIND@N     with --simulate: exchange N goes wrong; KIND refuse, drop,\n"
         "                         corrupt or disconnect (from N on). Repeatable\n"
         "  --wait                 while another program uses the device, wait for it (the\n"
         "                         window stays usable); without it the title says who holds\n"
         "                         the device and the window tries again about once a second\n"
         "  --record FILE          write every exchange with the device (real or simulated)\n"
         "                         into FILE as pcapng, which Wireshark opens\n"
         "  --replay FILE          answer from the recording FILE instead of a device; at\n"
         "                         its end the device is gone. A request other than the\n"
         "                         recorded one ends tonebox with exit status 65\n"
         "  --trace FILE           with --replay: the replayed HID reports, one line each\n"
         "  --help                 this text\n"
         "  --version              the program's version\n";
}

std::string ToneboxVersionText() {
  // The std::string comes first so that + joins text; fputs adds no line end, so the text brings
  // its own.
  return std::string("tonebox v1.165 (capture tools ") + CAPTOOLS_VERSION + ")\n";
}

}  // namespace tonebox_app
