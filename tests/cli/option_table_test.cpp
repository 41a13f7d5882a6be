// The option table that the four programs declare their command lines in: which arguments an
// option claims and with what value, what is left to the program, the refusals, and the
// device options every program shares.
#include "apps/cli_common/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/device_session/session_options.h"

namespace cli_test {
namespace {

// A command line as argv.
class Argv {
 public:
  // The program name goes in front, as in main's argv, so the arguments under test start at index
  // 1. It must be inserted before any pointer is taken, since the insertion can move the strings.
  // The pointers refer into args_, so a copy of an Argv would still point into the original's
  // strings.
  explicit Argv(std::vector<std::string> args) : args_(std::move(args)) {
    args_.insert(args_.begin(), "program");
    for (std::string& arg : args_) pointers_.push_back(arg.data());
  }
  // pointers_ has no closing null pointer, unlike main's argv, so this count is the only bound on
  // it.
  int argc() const { return static_cast<int>(pointers_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};

// A table with one option of each kind that writes down what it was given; other arguments
// are operands, but "--..." ones are refused.
struct Recorder {
  std::vector<std::string> seen;

  // The action captures this, so the Recorder must stay in place and outlive the table. An absent
  // value and an empty one are written differently: "--simulate" gives "simulate", "--simulate="
  // gives "simulate=".
  cli::OptionAction Note(std::string name) {
    return [this, name](std::optional<std::string_view> value, std::string&) {
      seen.push_back(name + (value ? "=" + std::string(*value) : ""));
      return true;
    };
  }

  cli::OptionTable Table() {
    cli::OptionTable table([this](std::string_view arg, std::string& error) {
      // Only two dashes are refused, so "-x" and a lone "-" are recorded as operands.
      if (arg.starts_with("--")) {
        error = "unknown option " + std::string(arg);
        return false;
      }
      seen.push_back("operand " + std::string(arg));
      return true;
    });
    using cli::OptionValue;
    table.Add({
        {"--json", "", OptionValue::kNone, Note("json")},
        {"--verbose", "-v", OptionValue::kNone, Note("verbose")},
        {"--dir", "", OptionValue::kRequired, Note("dir")},
        {"--simulate", "", OptionValue::kOptional, Note("simulate")},
        {"--sim-headset", "", OptionValue::kGlued, Note("headset")},
        {"--stop", "", OptionValue::kNone, cli::Refuse("--stop is not for this program")},
    });
    return table;
  }
};

// An empty list gives "", which is how the rows below say that nothing was recorded.
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : " | ") + part;
  return text;
}

TEST(OptionTable, EachKindOfOptionClaimsItsSpellingsAndValues) {
  struct Row {
    std::vector<std::string> args;
    const char* seen;
  };
  // A required value is the next argument even when that looks like an option, so "--dir --json"
  // records "dir=--json". An optional value counts only after "=", which leaves the "usb2" of
  // "--simulate usb2" an operand. The glued kind claims by prefix: "--sim-headsetx" is taken too,
  // but passes on no value.
  const Row rows[] = {
      {{}, ""},
      {{"--json", "-v", "--verbose"}, "json | verbose | verbose"},
      {{"--dir", "/d", "--dir=/e", "--dir="}, "dir=/d | dir=/e | dir="},
      {{"--dir", "--json"}, "dir=--json"},
      {{"--simulate", "--simulate=usb2", "--simulate="}, "simulate | simulate=usb2 | simulate="},
      {{"--simulate", "usb2"}, "simulate | operand usb2"},
      {{"--sim-headset=1", "--sim-headset", "--sim-headsetx", "--sim-headset=x=y"},
       "headset=1 | headset | headset | headset=x=y"},
      {{"info", "-x", "-", "a b"}, "operand info | operand -x | operand - | operand a b"},
  };
  for (const Row& row : rows) {
    Recorder recorder;
    Argv argv(row.args);
    std::string error;
    EXPECT_TRUE(recorder.Table().Parse(argv.argc(), argv.argv(), error)) << error;
    EXPECT_EQ(Joined(recorder.seen), row.seen) << Joined(row.args);
  }
}

TEST(OptionTable, TheFirstMistakeRefusesTheCommandLine) {
  struct Row {
    std::vector<std::string> args;
    const char* error;
    const char* seen_before;
  };
  // An option that takes no value does not claim "--json=1", so that argument falls through to the
  // handler for the rest and is refused there as unknown. With two mistakes in a row, the error is
  // that of the earlier one.
  const Row rows[] = {
      {{"--json=1"}, "unknown option --json=1", ""},
      {{"--verbose=yes"}, "unknown option --verbose=yes", ""},
      {{"--dirt"}, "unknown option --dirt", ""},
      {{"--simulated"}, "unknown option --simulated", ""},
      {{"--json", "--dir"}, "--dir needs a value", "json"},
      {{"--stop", "--bogus"}, "--stop is not for this program", ""},
      {{"--bogus", "--dir"}, "unknown option --bogus", ""},
  };
  for (const Row& row : rows) {
    Recorder recorder;
    Argv argv(row.args);
    std::string error;
    EXPECT_FALSE(recorder.Table().Parse(argv.argc(), argv.argv(), error)) << Joined(row.args);
    EXPECT_EQ(error, row.error) << Joined(row.args);
    // Actions run while the arguments are read: "--json --dir" has already recorded "json" when
    // "--dir" fails. A refused command line can therefore leave earlier options applied.
    EXPECT_EQ(Joined(recorder.seen), row.seen_before) << Joined(row.args);
  }
}

// --json is found on a command line that is wrong otherwise, but not as another option's value.
TEST(OptionTable, MentionsAnOptionOnlyWhereItStandsAsOne) {
  struct Row {
    std::vector<std::string> args;
    bool mentioned;
  };
  // The search follows the same claiming rules as parsing: "--dir" swallows the "--json" after it,
  // "--simulate" does not.
  const Row rows[] = {
      {{"--json"}, true},           {{"--bogus", "--json", "--dir"}, true},
      {{"--dir", "--json"}, false}, {{"--dir=x", "--json"}, true},
      {{"--dir=--json"}, false},    {{"--simulate", "--json"}, true},
      {{"--json=1"}, false},        {{}, false},
  };
  for (const Row& row : rows) {
    Recorder recorder;
    Argv argv(row.args);
    EXPECT_EQ(recorder.Table().Mentions(argv.argc(), argv.argv(), "--json"), row.mentioned)
        << Joined(row.args);
    EXPECT_TRUE(recorder.seen.empty()) << "nothing is taken";
  }
}

TEST(OptionTable, TheFirstArgumentAmongNamesIsFoundWhereverItStands) {
  struct Row {
    std::vector<std::string> args;
    std::string_view found;
  };
  // No table is consulted here, so "--help" is found even where "--dir" would take it as its
  // value. Arguments must match whole, the earliest on the command line wins whatever the order of
  // the names, and no match gives an empty view.
  const Row rows[] = {
      {{"--dir", "--help"}, "--help"},
      {{"--version", "-h"}, "--version"},
      {{"-h", "--version"}, "-h"},
      {{"--helpful", "--dir=--help"}, ""},
      {{}, ""},
  };
  for (const Row& row : rows) {
    Argv argv(row.args);
    EXPECT_EQ(cli::FirstArgumentAmong(argv.argc(), argv.argv(), {"--help", "-h", "--version"}),
              row.found)
        << Joined(row.args);
  }
}

// The device options every program declares with its own.
TEST(SessionOptionRows, FillTheSessionOptions) {
  Argv argv({"--simulate=type2", "--sim-dir", "/sim", "--trace=/t", "--record", "/r", "--replay=/p",
             "--wait", "--sim-fault", "drop@3", "--sim-fault=disconnect@40"});
  app_session::SessionOptions options;
  // Whatever the shared rows do not claim is refused, so a missing row fails the parse.
  cli::OptionTable table([](std::string_view, std::string&) { return false; });
  app_session::AddSessionOptions(table, options);
  std::string error;
  ASSERT_TRUE(table.Parse(argv.argc(), argv.argv(), error)) << error;
  EXPECT_TRUE(options.simulate);
  EXPECT_EQ(options.profile, "type2");
  EXPECT_EQ(options.sim_dir, "/sim");
  EXPECT_EQ(options.trace_file, "/t");
  EXPECT_EQ(options.record_file, "/r");
  EXPECT_EQ(options.replay_file, "/p");
  EXPECT_TRUE(options.wait);
  // A repeated "--sim-fault" adds to the list in command line order. The size is asserted first
  // because the next lines index into it.
  ASSERT_EQ(options.sim_faults.size(), 2u);
  EXPECT_EQ(options.sim_faults[0].at, 3u);
  EXPECT_EQ(options.sim_faults[1].at, 40u);
}

TEST(SessionOptionRows, AFaultThatDoesNotReadRefusesTheCommandLine) {
  // In turn: an unknown kind, no position, position zero, and an empty argument, which still
  // counts as the option's value.
  for (const char* fault : {"sideways@3", "drop", "drop@0", ""}) {
    Argv argv({"--sim-fault", fault});
    app_session::SessionOptions options;
    // This handler leaves the error empty, so the text checked below has to come from the option
    // itself.
    cli::OptionTable table([](std::string_view, std::string&) { return false; });
    app_session::AddSessionOptions(table, options);
    std::string error;
    EXPECT_FALSE(table.Parse(argv.argc(), argv.argv(), error)) << fault;
    EXPECT_FALSE(error.empty()) << fault;
    EXPECT_TRUE(options.sim_faults.empty()) << fault;
  }
}

}  // namespace
}  // namespace cli_test
