#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/cli_common/option_table.h"
#include "devsim/fault_injection.h"

namespace app_session {

// The two families of programs and the simulated device each one works with.
enum class Family {
  kUpdater,  // burnbox and burnbox-cli: the bridge, its flash and the MCU
  kMixer,    // tonebox and tonebox-cli: one of the seven audio variants
};

// The options every program shares for choosing its device: the real one, or the simulated
// one with its state folder, faults and wire trace; and whether to wait for a busy device.
struct SessionOptions {
  bool simulate = false;
  std::string profile;  // --simulate=PROFILE; empty: the family's default
  std::string sim_dir;  // empty: the default folder, shared by all four programs
  std::vector<devsim::ExchangeFault> sim_faults;  // --sim-fault KIND@N, in order
  std::string trace_file;                         // --trace FILE; empty: none
  bool wait = false;                              // --wait: wait for a device another program uses
  std::string record_file;  // --record FILE: every exchange with the device, as pcapng
  std::string replay_file;  // --replay FILE: the device answers from this recording
  // What the program says last when a replay ends it at its first difference (the terminal
  // tools' JSON document), given the difference's message; null: only the message on standard
  // error. Set by the program, not by an option.
  std::function<void(const std::string& message)> on_replay_left;
};

// Adds the rows of the session's options to `table`, which fill `options`:
// --simulate[=PROFILE], --wait, --sim-dir DIR, --trace FILE, --record FILE, --replay FILE and
// --sim-fault KIND@N (repeatable; a fault that does not read refuses the command line).
void AddSessionOptions(cli::OptionTable& table, SessionOptions& options);

// Checks the options once all are taken: the options of the simulated device need
// --simulate (--trace works with --replay too), the profile must be one of the family's (the
// default filled in), and --replay goes with neither a device nor --record. False with `error`
// set.
bool CheckSessionOptions(SessionOptions& options, Family family, std::string& error);

// The profiles of a family, in the order the help shows them, the default first.
std::vector<std::string> ProfileNames(Family family);

// The help lines of the session options; `with_wait` false leaves out --wait (a window that
// never waits for the device).
std::string SessionOptionsHelp(Family family, bool with_wait = true);
// The help lines of --record and --replay, for the programs that write their own help.
std::string RecordReplayHelp();

// Where the simulated device keeps its state: --sim-dir, else $XDG_STATE_HOME/capture-sim,
// else ~/.local/state/capture-sim, else ./capture-sim.
std::string SimDirectory(const SessionOptions& options);

}  // namespace app_session
