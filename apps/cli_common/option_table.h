#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// How an option takes its value.
enum class OptionValue {
  kNone,      // "--json" alone; "--json=..." is not this option
  kRequired,  // "--dir DIR" (the next argument, whatever it looks like) or "--dir=DIR"
  kOptional,  // "--simulate" alone or "--simulate=PROFILE"
  kGlued,     // every argument that starts with the name ("--sim-headset..."); its value is
              // what follows a '=' right after the name, none without one
};

// What an option does with its value: nullopt when it was given none (kNone, and kOptional or
// kGlued without '='). False, with `error` set, refuses the command line.
using OptionAction = std::function<bool(std::optional<std::string_view> value, std::string& error)>;

// One row of a program's option table.
struct OptionSpec {
  std::string_view name;        // "--dir"
  std::string_view short_name;  // "-h"; empty when there is none
  OptionValue value = OptionValue::kNone;
  OptionAction action;
};

// What becomes of an argument that no option claims: an operand, or a refusal (false, with
// `error` set).
using OtherArgument = std::function<bool(std::string_view arg, std::string& error)>;

// A program's command line as a table of options, read in the order given.
class OptionTable {
 public:
  // `other` is given each argument that no option claims.
  explicit OptionTable(OtherArgument other) : other_(std::move(other)) {}

  // Adds `options`; an argument goes to the first option that matches it.
  void Add(std::initializer_list<OptionSpec> options);
  void Add(OptionSpec option) { options_.push_back(std::move(option)); }

  // Reads argv[1] to argv[argc - 1]; false with `error` at the first mistake ("--dir needs a
  // value" when a kRequired option comes last without one).
  bool Parse(int argc, char** argv, std::string& error) const;

  // True when the option `name` stands in argv as an option, not as another option's value,
  // even when the command line is wrong otherwise (how a refusal is to be written).
  bool Mentions(int argc, char** argv, std::string_view name) const;

 private:
  // The option that claims `arg`, or null.
  const OptionSpec* Find(std::string_view arg) const;

  std::vector<OptionSpec> options_;
  OtherArgument other_;
};

// Actions for the common rows: set a flag, keep the value.
OptionAction SetTrue(bool& flag);
OptionAction StoreIn(std::string& text);
OptionAction StoreIn(std::optional<std::string>& text);
// Refuses the option with `message`.
OptionAction Refuse(std::string message);

// The first argument that is one of `names`, wherever it stands (also as an option's value);
// empty when none is. The windows answer --help and --version from it before anything else.
std::string_view FirstArgumentAmong(int argc, char** argv,
                                    std::initializer_list<std::string_view> names);

}  // namespace cli
