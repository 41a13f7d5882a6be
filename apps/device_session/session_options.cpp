/*
 * Defines the command-line options shared by the programs, checks how they combine and writes
 * their help. AddSessionOptions() registers rows that fill a SessionOptions while the command line
 * is parsed; CheckSessionOptions() must run afterwards, because its rules depend on which options
 * were given together. ProfileNames() supplies the check, the default and the help text, so the
 * three agree on the profiles.
 */
#include "apps/device_session/session_options.h"

#include "apps/cli_common/sim_options.h"
#include "devsim/audio_variants.h"
#include "devsim/sim_profiles.h"

namespace app_session {

// The rows keep references into `options`, so it must stay alive and in place for as long as the
// table is used for parsing.
void AddSessionOptions(cli::OptionTable& table, SessionOptions& options) {
  using cli::OptionValue;
  table.Add({
      {"--simulate", "", OptionValue::kOptional,
       [&options](std::optional<std::string_view> profile, std::string&) {
         options.simulate = true;
         // Without a value the profile is left alone: `--simulate` stores nothing here, and the
         // default is chosen later, once the family is known.
         if (profile) options.profile = std::string(*profile);
         return true;
       }},
      {"--wait", "", OptionValue::kNone, cli::SetTrue(options.wait)},
      {"--sim-dir", "", OptionValue::kRequired, cli::StoreIn(options.sim_dir)},
      {"--trace", "", OptionValue::kRequired, cli::StoreIn(options.trace_file)},
      {"--record", "", OptionValue::kRequired, cli::StoreIn(options.record_file)},
      {"--replay", "", OptionValue::kRequired, cli::StoreIn(options.replay_file)},
      {"--sim-fault", "", OptionValue::kRequired,
       [&options](std::optional<std::string_view> text, std::string& error) {
         const auto fault = devsim::ParseExchangeFault(text.value_or(""), error);
         // Repeated options append, so the faults keep their command-line order. Text that does
         // not parse adds nothing and returns false, with `error` passed to the parser to fill.
         if (fault) options.sim_faults.push_back(*fault);
         return fault.has_value();
       }},
  });
}

// The order matters to callers: CheckSessionOptions() takes the first name as the default.
std::vector<std::string> ProfileNames(Family family) {
  std::vector<std::string> names;
  if (family == Family::kUpdater) {
    for (const devsim::SimProfile& profile : devsim::SimProfiles()) names.push_back(profile.name);
  } else {
    for (const devsim::AudioProfile& profile : devsim::AudioProfiles())
      names.push_back(profile.name);
  }
  return names;
}

// --replay takes the place of the device: no device, no second recording.
bool CheckReplayOptions(const SessionOptions& options, std::string& error) {
  // Only the first conflict in this order is named: with both --record and --sim-dir given, the
  // message says --record. --trace is absent because a replay can write one.
  const char* conflicting = options.simulate               ? "--simulate"
                            : !options.record_file.empty() ? "--record"
                            : !options.sim_dir.empty()     ? "--sim-dir"
                            : !options.sim_faults.empty()  ? "--sim-fault"
                                                           : nullptr;
  if (conflicting == nullptr) return true;
  error = std::string(
              "--replay answers from a recording instead of a device; it does not go "
              "with ") +
          conflicting;
  return false;
}

bool CheckSessionOptions(SessionOptions& options, Family family, std::string& error) {
  // Replay comes first because its rules differ: the test below would refuse --trace without
  // --simulate, which a replay allows.
  if (!options.replay_file.empty()) return CheckReplayOptions(options, error);
  if (!options.simulate) {
    // On the real device, an option that only the simulation can honour is refused instead of
    // being silently ignored. --record is not listed, since it works with real devices too.
    const char* needs = !options.sim_dir.empty()      ? "--sim-dir"
                        : !options.sim_faults.empty() ? "--sim-fault"
                        : !options.trace_file.empty() ? "--trace"
                                                      : nullptr;
    if (needs != nullptr) {
      error = std::string(needs) + " works with the simulated device (--simulate)";
      return false;
    }
    return true;
  }
  const std::vector<std::string> names = ProfileNames(family);
  // The default is written back into `options`, so later code finds the profile's name there.
  // front() needs a family with at least one profile.
  if (options.profile.empty()) options.profile = names.front();
  for (const std::string& name : names) {
    if (name == options.profile) return true;
  }
  std::string known;
  // The separator goes before each name but the first, so names a and b give "a, b".
  for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
  error = "unknown simulation profile '" + options.profile + "' (" + known + ")";
  return false;
}

std::string SessionOptionsHelp(Family family, bool with_wait) {
  std::string profiles;
  // The names come from the same list that CheckSessionOptions() accepts, so a new profile appears
  // in the help without an edit here.
  for (const std::string& name : ProfileNames(family))
    profiles += (profiles.empty() ? "" : ", ") + name;
  return "  --simulate[=PROFILE]    use the simulated device (profiles: " + profiles +
         ")\n"
         "  --sim-dir DIR           where the simulated device keeps its state, shared by\n"
         "                          burnbox, tonebox and their terminal tools (default:\n"
         "                          ${XDG_STATE_HOME:-~/.local/state}/capture-sim)\n"
         "  --sim-fault KIND@N      with --simulate: exchange N goes wrong; KIND refuse, drop,\n"
         "                          corrupt or disconnect (from N on). Repeatable\n"
         "  --trace FILE            with --simulate or --replay: every exchange with the device, "
         "one line\n"
         "                          each\n" +
         std::string(with_wait ? "  --wait                  wait for the device while another "
                                 "program uses it, instead\n"
                                 "                          of failing at once\n"
                               : "") +
         RecordReplayHelp();
}

std::string RecordReplayHelp() {
  return "  --record FILE           write every exchange with the device (real or simulated)\n"
         "                          into FILE as pcapng, which Wireshark opens: the device's\n"
         "                          descriptors and serial number, and all it was sent\n"
         "  --replay FILE           answer from the recording FILE instead of a device, in\n"
         "                          virtual time; with --trace, its exchanges in --trace's\n"
         "                          form. A request other than the recorded one ends the\n"
         "                          program with exit status 65, naming the exchange\n";
}

std::string SimDirectory(const SessionOptions& options) {
  // SimStateFiles() and OpenDevice() both ask here, so the overwrite check covers the folder that
  // the session uses. The default is not stored in `options`: an empty sim_dir keeps meaning that
  // --sim-dir was not given, which the checks rely on.
  return options.sim_dir.empty() ? cli::DefaultSimDirectory() : options.sim_dir;
}

}  // namespace app_session
