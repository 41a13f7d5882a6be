#include "apps/tonebox/tonebox_options.h"

#include <string_view>

#include "apps/cli_common/option_parsing.h"
#include "captools_version.h"
#include "devsim/audio_variants.h"

namespace tonebox_app {

std::optional<ToneboxOptions> ParseToneboxOptions(int argc, char** argv, std::string& error) {
  ToneboxOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (cli::OptionMatches(arg, "--dir")) {
      if (!cli::TakeOptionValue(arg, "--dir", i, argc, argv, options.setting_directory, error))
        return std::nullopt;
    } else if (cli::OptionMatches(arg, "--sim-dir")) {
      if (!cli::TakeOptionValue(arg, "--sim-dir", i, argc, argv, options.sim_dir, error))
        return std::nullopt;
    } else if (arg == "--simulate") {
      options.simulate = true;
    } else if (arg.starts_with("--simulate=")) {
      options.simulate = true;
      options.profile = std::string(arg.substr(std::string_view("--simulate=").size()));
    } else {
      error = "unknown option '" + std::string(arg) + "'";
      return std::nullopt;
    }
  }
  if (options.setting_directory.empty() || (!options.sim_dir.empty() && !options.simulate)) {
    error =
        options.setting_directory.empty() ? "--dir needs a folder" : "--sim-dir needs --simulate";
    return std::nullopt;
  }
  if (options.simulate) {
    const std::optional<devsim::AudioProfile> profile = devsim::FindAudioProfile(options.profile);
    if (!profile) {
      error = "unknown simulation profile '" + options.profile + "'";
      return std::nullopt;
    }
    options.sim_type = profile->type;
  }
  return options;
}

std::string ToneboxHelpText() {
  return "Usage: tonebox [OPTIONS]\n"
         "\n"
         "The audio mixer of the USB HDMI capture device: the volume and mute of its input\n"
         "audio, earphone and microphone, kept in step with the device while it is plugged in.\n"
         "Only one tonebox runs per user; a second start ends at once.\n"
         "\n"
         "Options:\n"
         "  --dir DIR              the folder of setting.cfg, the defaults of \"Set as default\"\n"
         "                         (default: the current folder)\n"
         "  --simulate[=PROFILE]   use a simulated device; profiles: type0 ... type6 (the\n"
         "                         hardware variants, default type0) and unplugged\n"
         "  --sim-dir DIR          where the simulated device keeps its state, shared with\n"
         "                         tonebox-cli and burnbox-cli (default\n"
         "                         ${XDG_STATE_HOME:-$HOME/.local/state}/capture-sim)\n"
         "  --help                 this text\n"
         "  --version              the program's version\n";
}

std::string ToneboxVersionText() {
  return std::string("tonebox v1.165 (capture tools ") + CAPTOOLS_VERSION + ")\n";
}

}  // namespace tonebox_app
