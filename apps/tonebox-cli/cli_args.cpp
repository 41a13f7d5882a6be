/*
 * Turns argv into a checked CliArgs, or into an error text for the user. CliOptions builds one
 * option table that serves both the real parse and the separate question whether --json was asked
 * for. The table's handlers write by reference into the caller's CliArgs and Positionals, so both
 * must outlive it. Words that are not options are only collected during the parse; the command,
 * its operands and the mix of session options are checked afterwards, in that order. No device is
 * open yet, so limits that depend on the device are left to the commands.
 */
#include "apps/tonebox-cli/cli_args.h"

#include <string_view>
#include <vector>

#include "apps/cli_common/option_table.h"
#include "apps/device_session/audio_session.h"
#include "apps/device_session/session_options.h"

namespace tonebox_cli {
namespace {

constexpr const char* kUsage =
    "Usage: tonebox-cli [OPTIONS] COMMAND [ARGS]\n"
    "\n"
    "Controls the audio mixer of the USB HDMI capture device: the volume and mute of its\n"
    "three channels, its switch, and what it reports about headset, input audio and\n"
    "game controller. It works on every hardware variant of the device.\n"
    "\n"
    "Commands:\n"
    "  status                  device type, product kind, the channels' volumes and mutes,\n"
    "                          headset, input audio and controller presence\n"
    "  get CHANNEL             one channel's volume and mute\n"
    "  set CHANNEL VALUE       set a channel's volume (0 to 255; 0 to 31 on AC97 devices,\n"
    "                          31 loudest)\n"
    "  mute CHANNEL on|off     mute or unmute a channel\n"
    "  switch on|off           set the device's switch (recording/lighting option)\n"
    "\n"
    "Channels: input (HDMI or game-controller audio), earphone, mic.\n"
    "\n"
    "Options:\n"
    "  --json                  print one JSON document on standard output, nothing else\n"
    "  --simulate[=PROFILE]    use a simulated device; profiles: type0 ... type6 (the\n"
    "                          hardware variants, default type0) and unplugged\n"
    "  --sim-dir DIR           where the simulated device keeps its state between runs\n"
    "                          (default ${XDG_STATE_HOME:-$HOME/.local/state}/capture-sim)\n"
    "  --sim-headset=0|1       the simulated headset is plugged in or not\n"
    "  --sim-input=0|1         the simulated input audio is present or not\n"
    "  --sim-controller=0|1    the simulated game controller is attached or not\n"
    "  --sim-fault KIND@N      the simulated device's exchange N (every HID report and\n"
    "                          extension-unit call counts, from 1) goes wrong; KIND refuse,\n"
    "                          drop, corrupt or disconnect (from N on). Repeatable\n";
// (the options of --record and --replay, shared by the four programs, come here)
constexpr const char* kUsageEnd =
    "  --trace FILE            with --replay: the replayed HID reports, one line each, as\n"
    "                          burnbox-cli --trace writes them\n"
    "  --wait                  wait for the device while another program uses it, instead\n"
    "                          of failing at once\n"
    "  --verbose               show the audio layer's trace lines on standard error\n"
    "  --help                  this text\n"
    "  --version               the program's version\n"
    "\n"
    "Exit status: 0 success, 1 failure, 3 no device, 64 bad arguments, 65 a replay that\n"
    "differs from its recording.\n";

struct ChannelName {
  const char* name;
  audio::AudioChannel channel;
};

// ParseChannel accepts exactly these words. They are also spelled out in its error text, in the
// help text and as the JSON keys of kChannelLabels in commands.cpp, so a change here has to be
// made there too.
constexpr ChannelName kChannels[] = {{"input", audio::AudioChannel::kInput},
                                     {"earphone", audio::AudioChannel::kEarphone},
                                     {"mic", audio::AudioChannel::kMic}};

// A decimal number from 0 to `max`, digits only.
std::optional<uint8_t> ParseNumber(std::string_view text, unsigned max) {
  // The limit of three characters keeps the sum at 999 or less, so it cannot overflow. It counts
  // characters, not value: "007" reads as 7, while "0255" is refused.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > max) return std::nullopt;
  // The cast loses nothing as long as `max` is at most 255; the callers pass 1 and 255.
  return static_cast<uint8_t>(value);
}

std::optional<uint8_t> ParseOnOff(std::string_view text) {
  if (text == "on") return 1;
  if (text == "off") return 0;
  return std::nullopt;
}

// The row of a presence input of the simulated device: "--sim-headset=0" or "=1" only, and
// every other argument that starts with its name is a mistake.
cli::OptionSpec PresenceOption(std::string_view name, std::optional<uint8_t>& presence) {
  return {name, "", cli::OptionValue::kGlued,
          [name, &presence](std::optional<std::string_view> value, std::string& error) {
            // A missing value and an unusable one both end as nullopt, so "--sim-headset" and
            // "--sim-headset=2" get the same message.
            const std::optional<uint8_t> flag = value ? ParseNumber(*value, 1) : std::nullopt;
            if (!flag) {
              error = std::string(name) + " takes =0 or =1";
              return false;
            }
            // The target stays nullopt unless the option is given, which lets ParseCliArgs tell
            // "=0" from an option left out.
            presence = flag;
            return true;
          }};
}

// The match is exact, case included. On failure `args` is left as it was and only `error` is set.
bool ParseChannel(std::string_view text, CliArgs& args, std::string& error) {
  for (const ChannelName& channel : kChannels) {
    if (text != channel.name) continue;
    args.channel = channel.channel;
    args.channel_name = channel.name;
    return true;
  }
  error = "unknown channel '" + std::string(text) + "' (input, earphone, mic)";
  return false;
}

// Checks the command's operands and stores them in `args`.
bool ParseOperands(const std::vector<std::string>& operands, CliArgs& args, std::string& error) {
  const std::string& command = args.command;
  // The number of operands each command takes, with 99 marking an unknown word. The plain word
  // "help" passes with no operands and main then prints the help text as for --help, whereas
  // "version" has no entry and works only as an option.
  const size_t wanted = command == "status" || command == "help"  ? 0
                        : command == "get" || command == "switch" ? 1
                        : command == "set" || command == "mute"   ? 2
                                                                  : 99;
  if (wanted == 99) {
    error = "unknown command '" + command + "'";
    return false;
  }
  if (operands.size() != wanted) {
    error = command + " takes " + std::to_string(wanted) + " argument(s); see --help";
    return false;
  }
  // This has to come before the channel check below, because the one operand of switch is on or
  // off and not a channel.
  if (command == "switch") {
    const auto flag = ParseOnOff(operands[0]);
    if (!flag) error = "switch takes on or off";
    // The 0 is only a filler when the operand was wrong: the false returned next makes
    // ParseCliArgs drop `args`.
    args.value = flag.value_or(0);
    return flag.has_value();
  }
  if (wanted >= 1 && !ParseChannel(operands[0], args, error)) return false;
  if (command == "set") {
    // 255 is the widest range of the variants. "set mic 40" passes here even for a device whose
    // volumes end at 31; RunSet refuses it once the device's type is known.
    const auto volume = ParseNumber(operands[1], 255);
    if (!volume) error = "the volume is a number from 0 to 255";
    args.value = volume.value_or(0);
    return volume.has_value();
  }
  if (command == "mute") {
    const auto flag = ParseOnOff(operands[1]);
    if (!flag) error = "mute takes on or off";
    args.value = flag.value_or(0);
    return flag.has_value();
  }
  return true;
}

// The command and its operands, as given.
struct Positionals {
  std::string command;
  std::vector<std::string> operands;
};

// The options of tonebox-cli, which fill `args` (--help and --version as its command); the
// other arguments go to `positionals`, but one that starts with '-' is an unknown option.
cli::OptionTable CliOptions(CliArgs& args, Positionals& positionals) {
  cli::OptionTable table([&positionals](std::string_view arg, std::string& error) {
    // A lone "-" counts as an ordinary word. A negative number does not: in "set mic -5" the last
    // argument is reported as an unknown option.
    if (arg.starts_with("-") && arg.size() > 1) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    if (positionals.command.empty()) {
      positionals.command = arg;
    } else {
      positionals.operands.emplace_back(arg);
    }
    return true;
  });
  // Makes a handler that stores a fixed command name. The handler refers to the caller's CliArgs
  // and not to a local of this function, so it stays valid in the returned table.
  const auto command = [&args](const char* name) {
    return [&args, name](std::optional<std::string_view>, std::string&) {
      args.command = name;
      return true;
    };
  };
  using cli::OptionValue;
  table.Add({
      {"--help", "-h", OptionValue::kNone, command("help")},
      {"--version", "", OptionValue::kNone, command("version")},
      {"--json", "", OptionValue::kNone, cli::SetTrue(args.json)},
      {"--verbose", "-v", OptionValue::kNone, cli::SetTrue(args.verbose)},
      PresenceOption("--sim-headset", args.presence.headset),
      PresenceOption("--sim-input", args.presence.input),
      PresenceOption("--sim-controller", args.presence.controller),
  });
  app_session::AddSessionOptions(table, args.session);
  return table;
}

}  // namespace

std::optional<CliArgs> ParseCliArgs(int argc, char** argv, std::string& error) {
  CliArgs args;
  Positionals positionals;
  // The table is a temporary that is gone after this statement, so no handler still refers to
  // `args` when it is returned.
  if (!CliOptions(args, positionals).Parse(argc, argv, error)) return std::nullopt;
  // Help and version leave before the operands and session options are checked, so "--help set"
  // succeeds although set lacks its operands.
  if (args.command == "help" || args.command == "version") return args;
  if (positionals.command.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  // ParseOperands reads the command from `args`, so it must be stored first.
  args.command = positionals.command;
  if (!ParseOperands(positionals.operands, args, error)) return std::nullopt;
  const devsim::SimPresenceInputs& presence = args.presence;
  // The optionals are tested for being given and not for their value, so "--sim-headset=0" needs
  // --simulate just as "=1" does.
  if ((presence.headset || presence.input || presence.controller) && !args.session.simulate) {
    error = "the --sim-... options need --simulate";
    return std::nullopt;
  }
  if (!app_session::CheckSessionOptions(args.session, app_session::Family::kMixer, error) ||
      !app_session::CheckMixerSessionOptions(args.session, error)) {
    return std::nullopt;
  }
  return args;
}

bool WantsJson(int argc, char** argv) {
  // The table's handlers need somewhere to write, so it is built over throwaway objects that are
  // not read afterwards.
  CliArgs ignored_args;
  Positionals ignored_positionals;
  return CliOptions(ignored_args, ignored_positionals).Mentions(argc, argv, "--json");
}

std::string HelpText() {
  // The sum compiles because the middle part is a std::string; the two outer parts are plain
  // character pointers, which cannot be added to each other.
  return kUsage + app_session::RecordReplayHelp() + kUsageEnd;
}

}  // namespace tonebox_cli
