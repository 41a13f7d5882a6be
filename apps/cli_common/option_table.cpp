/*
 * Reads a command line against a table of option rows. For each argument the first matching row is
 * looked up, its value is taken from the argument itself or from the next one, and the row's
 * action runs with it; arguments without a row go to the fallback handler. Parse and Mentions
 * share the same rule for skipping values, so they agree on which arguments are options. The
 * ready-made actions write through references to the caller's variables.
 */
#include "apps/cli_common/option_table.h"

#include <algorithm>

namespace cli {
namespace {

// True when `arg` is "NAME=...".
bool HasAttachedValue(std::string_view arg, std::string_view name) {
  // The size test comes first, so the index below stays inside `arg`.
  return arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=';
}

bool Matches(const OptionSpec& option, std::string_view arg) {
  if (arg == option.name || (!option.short_name.empty() && arg == option.short_name)) return true;
  switch (option.value) {
    case OptionValue::kNone:
      return false;
    case OptionValue::kRequired:
    case OptionValue::kOptional:
      return HasAttachedValue(arg, option.name);
    case OptionValue::kGlued:
      // A prefix match: a glued row "--sim" would also claim "--simulate", so a row for the longer
      // name has to be added before it.
      return arg.starts_with(option.name);
  }
  return false;
}

// The value written into `arg` itself ("NAME=VALUE"), if any.
std::optional<std::string_view> AttachedValue(const OptionSpec& option, std::string_view arg) {
  // For a glued row "--sim", the argument "--sim-x=1" has no value here, since '-' and not '='
  // follows the name.
  if (option.value == OptionValue::kNone || !HasAttachedValue(arg, option.name))
    return std::nullopt;
  return arg.substr(option.name.size() + 1);
}

// True when `option` takes the argument after `arg` as its value.
bool TakesNextArgument(const OptionSpec& option, std::string_view arg) {
  // A short name given alone also lands here and takes the next argument.
  return option.value == OptionValue::kRequired && !HasAttachedValue(arg, option.name);
}

}  // namespace

void OptionTable::Add(std::initializer_list<OptionSpec> options) {
  options_.insert(options_.end(), options.begin(), options.end());
}

const OptionSpec* OptionTable::Find(std::string_view arg) const {
  const auto found = std::find_if(options_.begin(), options_.end(),
                                  [arg](const OptionSpec& option) { return Matches(option, arg); });
  // Points into the vector, so it holds only until another row is added.
  return found == options_.end() ? nullptr : &*found;
}

bool OptionTable::Parse(int argc, char** argv, std::string& error) const {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const OptionSpec* option = Find(arg);
    if (option == nullptr) {
      if (!other_(arg, error)) return false;
      continue;
    }
    std::optional<std::string_view> value = AttachedValue(*option, arg);
    if (TakesNextArgument(*option, arg)) {
      if (i + 1 >= argc) {
        error = std::string(option->name) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    // Actions run while reading, so those before a mistake have already taken effect when Parse
    // returns false.
    if (!option->action(value, error)) return false;
  }
  return true;
}

bool OptionTable::Mentions(int argc, char** argv, std::string_view name) const {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == name) return true;
    const OptionSpec* option = Find(arg);
    if (option != nullptr && TakesNextArgument(*option, arg)) ++i;
  }
  return false;
}

OptionAction SetTrue(bool& flag) {
  // Captures the variable by reference; it must outlive the table that holds the action.
  return [&flag](std::optional<std::string_view>, std::string&) {
    flag = true;
    return true;
  };
}

OptionAction StoreIn(std::string& text) {
  return [&text](std::optional<std::string_view> value, std::string&) {
    text = std::string(value.value_or(""));
    return true;
  };
}

OptionAction StoreIn(std::optional<std::string>& text) {
  return [&text](std::optional<std::string_view> value, std::string&) {
    // Even without a value the optional becomes set, to an empty text, which tells "given alone"
    // from "not given".
    text = std::string(value.value_or(""));
    return true;
  };
}

OptionAction Refuse(std::string message) {
  return [message = std::move(message)](std::optional<std::string_view>, std::string& error) {
    error = message;
    return false;
  };
}

std::string_view FirstArgumentAmong(int argc, char** argv,
                                    std::initializer_list<std::string_view> names) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // The result views argv itself, so nothing is copied.
    if (std::find(names.begin(), names.end(), arg) != names.end()) return arg;
  }
  return {};
}

}  // namespace cli
