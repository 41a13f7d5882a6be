#pragma once

#include <string>

namespace cli {

// Where the simulated device keeps its state between runs when --sim-dir is not given:
// $XDG_STATE_HOME/capture-sim, else ~/.local/state/capture-sim, else ./capture-sim.
std::string DefaultSimDirectory();

// Exit statuses shared by the terminal tools.
constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitNothingToDo = 2;
constexpr int kExitNoDevice = 3;
constexpr int kExitUsage = 64;

}  // namespace cli
