#include "apps/cli_common/option_parsing.h"

namespace cli {

bool OptionMatches(std::string_view arg, std::string_view name) {
  return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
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
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

}  // namespace cli
