/*
 * Picks the state folder from the environment, accepting absolute paths only: a relative or empty
 * variable counts as unset.
 */
#include "apps/cli_common/sim_options.h"

#include <cstdlib>

namespace cli {

std::string DefaultSimDirectory() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
    return std::string(state) + "/capture-sim";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state/capture-sim";
  }
  return "capture-sim";
}

}  // namespace cli
