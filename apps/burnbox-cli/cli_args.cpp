/*
 * Turns argv into a CliArgs and supplies the help texts. CliOptions builds one option table bound
 * to the CliArgs it is given; ParseCliArgs runs that table and then makes the checks that need the
 * whole command line, while WantsJson only asks the table whether an option is mentioned. Operands
 * stay raw text here, so their number and form are checked by the command that uses them. HelpText
 * gives one command's text, or joins the two halves of the overview around the options shared with
 * other programs.
 */
#include "apps/burnbox-cli/cli_args.h"

#include <string_view>

#include "apps/cli_common/option_table.h"
#include "apps/device_session/session_options.h"

namespace burnbox_cli {
namespace {

// First half of the overview. HelpText puts the record and replay options directly after it, so it
// has to end with a complete line, and new options that belong after the shared ones go into
// kOverviewEnd.
constexpr const char* kOverview =
    "Usage: burnbox-cli [OPTIONS] COMMAND [ARGS]\n"
    "\n"
    "Updates the firmware of the USB HDMI capture device: the bridge chip's flash (*.hex) and\n"
    "the MCU (*.bin), from the images in --dir.\n"
    "\n"
    "Commands:\n"
    "  info                    port, device, versions of device and files, flash chip, and\n"
    "                          what the bridge answers (MCU registers, GPIO, HDMI information)\n"
    "  update                  the MCU update, then the USB update, as the dialog's Update does\n"
    "  dump FILE               read the whole flash into FILE\n"
    "  reg read ADDR           read a bridge register (hexadecimal address)\n"
    "  reg write ADDR VALUE    write a bridge register\n"
    "  iic read DEV REG        read one byte from register REG of IIC device DEV\n"
    "  iic write DEV BYTE...   write bytes to IIC device DEV\n"
    "  gpio set PIN in|out     set a GPIO pin's direction\n"
    "  gpio write PIN 0|1      set a GPIO pin's level\n"
    "  gpio read PIN           read a GPIO pin's level\n"
    "  hdmi-info               the HDMI information block\n"
    "  flash-id                the flash chip and its geometry\n"
    "  plug, unplug            plug the simulated device in or pull it out (--simulate); an\n"
    "                          open burnbox window sees it come and go\n"
    "\n"
    "Options:\n"
    "  --dir DIR               where the images and setting.cfg are (default: .)\n"
    "  --area AREAS            entire, or a comma list of firmware, private, customized\n"
    "                          (default: USB_Burn_Area of setting.cfg)\n"
    "  --yes                   answer the update's warnings with OK\n"
    "  --json                  print one JSON document on standard output, nothing else\n"
    "  --simulate[=PROFILE]    use the simulated device (profiles: usb3, usb3-hub, usb2,\n"
    "                          working, blank-mcu, unplugged)\n"
    "  --sim-dir DIR           where the simulated device keeps its flash and MCU between runs\n"
    "  --trace FILE            with --simulate or --replay: write every exchange with the\n"
    "                          bridge to FILE, one line each (not one of the images or\n"
    "                          state files)\n"
    "  --sim-fault KIND@N      with --simulate: exchange N (the line number in --trace) goes\n"
    "                          wrong; KIND refuse, drop, corrupt or disconnect (from N on).\n"
    "                          Repeatable\n";
// (the options of --record and --replay, shared by the four programs, come here)
constexpr const char* kOverviewEnd =
    "  --wait                  wait for the device while another program uses it, instead\n"
    "                          of failing at once\n"
    "  --verbose               show the updater's diagnostic lines on standard error\n"
    "  --help                  this text; COMMAND --help for one command\n"
    "  --version               the program's version\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 nothing to do (up to date), 3 no device,\n"
    "64 bad arguments, 65 a replay that differs from its recording.\n";

// Both pointers refer to string literals, so a row owns nothing and the table can be constexpr.
struct CommandHelp {
  const char* name;
  const char* text;
};

// Names are compared with the whole command word, so reg, iic and gpio have a single row that
// covers their read, write and set forms. A command without a row gets the overview instead.
constexpr CommandHelp kCommandHelp[] = {
    {"info",
     "Usage: burnbox-cli [OPTIONS] info\n\nChecks the USB port, finds the device and shows the "
     "USB and MCU firmware versions\nof the device and of the images in --dir, and the flash "
     "chip.\n"},
    {"update",
     "Usage: burnbox-cli [OPTIONS] update [--area AREAS] [--yes]\n\nWrites the MCU image "
     "(*.bin) through the MCU's boot loader, then the USB image\n(*.hex) into the flash, "
     "with verification. Exit status 2 when the images are not\nnewer than the device's "
     "firmware (setting.cfg FW_Overwrite=0).\n"},
    {"dump",
     "Usage: burnbox-cli [OPTIONS] dump FILE\n\nReads the whole flash into FILE. The flash goes "
     "into a new file beside FILE,\nwhich replaces FILE only once the dump is complete: a "
     "failed dump leaves FILE as it was.\n"},
    {"reg",
     "Usage: burnbox-cli [OPTIONS] reg read ADDR | reg write ADDR VALUE\n\nBridge registers; "
     "numbers in hexadecimal.\n"},
    {"iic",
     "Usage: burnbox-cli [OPTIONS] iic read DEV REG | iic write DEV BYTE...\n\nIIC bus behind "
     "the bridge; numbers in hexadecimal. Shows the bridge's return code.\n"},
    {"gpio",
     "Usage: burnbox-cli [OPTIONS] gpio set PIN in|out | gpio write PIN 0|1 | gpio read PIN\n"},
    {"hdmi-info",
     "Usage: burnbox-cli [OPTIONS] hdmi-info\n\nThe 24 bytes of the HDMI information block.\n"},
    {"flash-id",
     "Usage: burnbox-cli [OPTIONS] flash-id\n\nThe flash chip, its geometry and size.\n"},
    {"plug",
     "Usage: burnbox-cli --simulate [--sim-dir DIR] plug\n\nPlugs the simulated device in "
     "again: the MCU starts its application, and a\nburnbox window watching DIR refreshes.\n"},
    {"unplug",
     "Usage: burnbox-cli --simulate [--sim-dir DIR] unplug\n\nPulls the simulated device out: "
     "the commands find no device until it is\nplugged in again.\n"},
};

}  // namespace

namespace {

// The options of burnbox-cli, which fill `args`. An argument that is no option is the command,
// then its operands; one that starts with "--" is an unknown option.
cli::OptionTable CliOptions(CliArgs& args) {
  // The handler holds a reference to `args`, so the table must not outlive it. Both callers use
  // the table as a temporary within one statement, while their CliArgs is still alive.
  cli::OptionTable table([&args](std::string_view arg, std::string& error) {
    // Two dashes are needed to be refused here; a word with a single dash that reaches this
    // handler is taken as the command or an operand.
    if (arg.starts_with("--")) {
      error = "unknown option " + std::string(arg);
      return false;
    }
    // The command word is not checked against the known names. For `reg read 10`, command becomes
    // reg and operands become read and 10. An empty argument leaves command empty, so the
    // following word takes the place of the command.
    if (args.command.empty()) {
      args.command = arg;
    } else {
      args.operands.emplace_back(arg);
    }
    return true;
  });
  app_session::AddSessionOptions(table, args.session);
  using cli::OptionValue;
  // `area` is an optional, so leaving --area out stays distinct from giving it an empty value: the
  // first keeps the areas already in the context, the second is refused by ApplyAreaOption.
  table.Add({
      {"--help", "-h", OptionValue::kNone, cli::SetTrue(args.help)},
      {"--version", "", OptionValue::kNone, cli::SetTrue(args.version)},
      {"--yes", "-y", OptionValue::kNone, cli::SetTrue(args.yes)},
      {"--json", "", OptionValue::kNone, cli::SetTrue(args.json)},
      {"--verbose", "-v", OptionValue::kNone, cli::SetTrue(args.verbose)},
      {"--dir", "", OptionValue::kRequired, cli::StoreIn(args.dir)},
      {"--area", "", OptionValue::kRequired, cli::StoreIn(args.area)},
  });
  return table;
}

}  // namespace

std::optional<CliArgs> ParseCliArgs(int argc, char** argv, std::string& error) {
  CliArgs args;
  if (!CliOptions(args).Parse(argc, argv, error)) return std::nullopt;
  // Has to follow Parse, which fills args.session. It is not skipped for --help or --version, so
  // session options that do not pass are refused even when only the help was asked for.
  if (!app_session::CheckSessionOptions(args.session, app_session::Family::kUpdater, error))
    return std::nullopt;
  // --help and --version are complete without a command. With --help alone the command stays
  // empty, which HelpText answers with the overview.
  if (args.command.empty() && !args.help && !args.version) {
    error = "no command given";
    return std::nullopt;
  }
  return args;
}

// When ParseCliArgs returns nullopt there is no CliArgs to ask for its json flag, so argv is
// searched instead. The local CliArgs only gives the table something to bind to; its values are
// not read.
bool WantsJson(int argc, char** argv) {
  CliArgs ignored;
  return CliOptions(ignored).Mentions(argc, argv, "--json");
}

std::string HelpText(const std::string& command) {
  for (const CommandHelp& help : kCommandHelp) {
    if (command == help.name) return help.text;
  }
  // Reached for an empty or unknown command name. The middle term has to be a string object,
  // because two plain character pointers cannot be joined with a plus sign.
  return kOverview + app_session::RecordReplayHelp() + kOverviewEnd;
}

}  // namespace burnbox_cli
