/*
 * Helpers for a loop over argv: OptionMatches recognises an argument, then TakeOptionValue fetches
 * its value.
 */
#include "apps/cli_common/option_parsing.h"

namespace cli {

bool OptionMatches(std::string_view arg, std::string_view name) {
  return arg == name ||
         (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

bool TakeOptionValue(std::string_view arg, std::string_view name, int& i, int argc, char** argv,
                     std::string& value, std::string& error) {
  if (arg == name) {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return false;
    }
    value = argv[++i];
    return true;
  }
  // Relies on OptionMatches having accepted `arg`, so that a '=' follows the name; "--dir=" gives
  // an empty value.
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

bool WantsJson(int argc, char** argv, std::span<const char* const> value_options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--json") return true;
    for (const char* option : value_options) {
      // Skips the value, so "--dir --json" does not count as asking for JSON when "--dir" is
      // listed.
      if (arg == option) ++i;
    }
  }
  return false;
}

}  // namespace cli
