#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

// True when `arg` is the option `name`, alone ("--dir") or with a value ("--dir=DIR").
bool OptionMatches(std::string_view arg, std::string_view name);

// Takes the value of an option given as "--name VALUE" (advancing `i`) or "--name=VALUE".
// False, with `error` set, when "--name" is the last argument.
bool TakeOptionValue(std::string_view arg, std::string_view name, int& i, int argc, char** argv,
                     std::string& value, std::string& error);

// True when the command line asks for --json, even when it is wrong otherwise: the options in
// `value_options` take the next argument as their value, which is skipped.
bool WantsJson(int argc, char** argv, std::span<const char* const> value_options);

}  // namespace cli
