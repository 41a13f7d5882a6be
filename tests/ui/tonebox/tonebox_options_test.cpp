// The command line of tonebox.
#include "apps/tonebox/tonebox_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tonebox_test {
namespace {

// Puts the program name first, as argv[0], and hands the parser writable pointers into the strings
// of `args`. The vector is taken by value because argv needs non-const characters; it must not
// grow once the pointers are collected, or they would dangle.
std::optional<tonebox_app::ToneboxOptions> Parse(std::vector<std::string> args,
                                                 std::string& error) {
  args.insert(args.begin(), "tonebox");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return tonebox_app::ParseToneboxOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(ToneboxOptions, TakesTheFolderAndTheSimulatedDevice) {
  std::string error;
  auto options = Parse({}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->setting_directory, ".");
  EXPECT_FALSE(options->session.simulate);

  // Both spellings of a value are covered: as the next argument (--dir /cfg) and after an equals
  // sign (--sim-dir=/sim).
  options = Parse({"--dir", "/cfg", "--simulate=type6", "--sim-dir=/sim"}, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->setting_directory, "/cfg");
  EXPECT_TRUE(options->session.simulate);
  EXPECT_EQ(options->sim_type, 6);
  EXPECT_EQ(options->session.sim_dir, "/sim");

  // The device options tonebox-cli takes.
  options = Parse({"--simulate=type2", "--sim-fault", "disconnect@40", "--wait"}, error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->session.sim_faults.size(), 1u);
  EXPECT_EQ(options->session.sim_faults[0].at, 40u);
  EXPECT_TRUE(options->session.wait);

  // A bare --simulate means type 0, while "unplugged" parses well and is told apart by a negative
  // type.
  options = Parse({"--simulate"}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->sim_type, 0);
  options = Parse({"--simulate=unplugged"}, error);
  ASSERT_TRUE(options);
  EXPECT_LT(options->sim_type, 0);
}

TEST(ToneboxOptions, RefusesMistakes) {
  // Each command line holds one mistake. --sim-dir and --sim-fault are refused here for want of
  // --simulate, since the test above accepts both beside it; "sideways" fails as a fault name even
  // with --simulate.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--simulate=type7"},
                                             {"--dir"},
                                             {"--dir="},
                                             {"--sim-dir", "/sim"},
                                             {"--sim-fault", "drop@3"},
                                             {"--simulate", "--sim-fault", "sideways@3"},
                                             {"--simulate", "--trace", "/tmp/trace"},
                                             {"--volume=3"},
                                             {"extra"}}) {
    // Fresh for each case, so a message left by an earlier refusal cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(Parse(args, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace tonebox_test
