// tonebox-cli run as a program against the simulated variants, with a state folder of its own:
// every channel on every variant, the switch, the presence inputs, JSON and exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devsim/audio_state_file.h"
#include "tests/cli/json_check.h"
#include "tests/support/vendorlib_fixture.h"

namespace {

using testing_support::TempDir;

// The status stays -1 when the program could not be started or did not exit by itself, which no
// expected exit status equals.
struct RunResult {
  int status = -1;
  std::string out;
};

// Runs tonebox-cli with `arguments`; standard output is collected, standard error discarded.
RunResult RunCli(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = TONEBOX_CLI_PATH;
  argv.push_back(program.data());
  // execv wants pointers to writable, null-terminated strings. The copies provide them and must
  // outlive the call; the vector does not grow after its pointers are taken, so they stay valid.
  std::vector<std::string> copies = arguments;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    if (std::FILE* null = std::freopen("/dev/null", "w", stderr); null == nullptr) _exit(127);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffers inherited from the
    // test process, which a plain exit would run and flush a second time.
    _exit(127);
  }
  ::close(pipe_fds[1]);
  RunResult result;
  char chunk[4096];
  // Reads to the end before waiting for the child, because a child blocked on a full pipe would
  // never exit. The end arrives only since the parent has closed its own write side.
  for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;)
    result.out.append(chunk, got);
  ::close(pipe_fds[0]);
  int wait_status = 0;
  // A child ended by a signal has no exit status and leaves the -1.
  if (pid > 0 && ::waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  }
  // A --json run's document agrees with how the run ended.
  if (std::find(arguments.begin(), arguments.end(), "--json") != arguments.end()) {
    EXPECT_EQ(cli_test::DocumentDisagreement(result.out, result.status), "") << result.out;
  }
  return result;
}

// Every call of Run is a new process, and the calls of one test share one folder, so what a later
// run reads back must have been saved there by an earlier one.
class ToneboxCli : public ::testing::Test {
 protected:
  RunResult Run(const std::string& profile, std::vector<std::string> arguments) {
    // The simulator options go in front of the command, where the program takes its options.
    arguments.insert(arguments.begin(), {"--simulate=" + profile, "--sim-dir", dir.path()});
    return RunCli(arguments);
  }
  TempDir dir;
};

// One JSON document on standard output and nothing else.
void ExpectOneJsonDocument(const std::string& out) {
  // The substr below needs at least two characters. ASSERT returns from this helper only, not from
  // the calling test.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.front(), '{');
  EXPECT_EQ(out.substr(out.size() - 2), "}\n");
  EXPECT_EQ(out.find('\n'), out.size() - 1);
}

// Takes the parameter from WithParamInterface, as TestWithParam would bring in a second Test base
// beside the one of ToneboxCli.
class EveryMixerVariant : public ToneboxCli, public ::testing::WithParamInterface<int> {};

// Sets all three channels before reading any, with a different volume for each and only the
// earphone muted, so a value landing in the wrong channel is noticed.
TEST_P(EveryMixerVariant, SetsAndReadsEveryChannelAcrossRuns) {
  const std::string profile = "type" + std::to_string(GetParam());
  const std::string volumes[] = {"21", "13", "5"};
  const std::string channels[] = {"input", "earphone", "mic"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Run(profile, {"set", channels[i], volumes[i]}).status, 0) << channels[i];
    EXPECT_EQ(Run(profile, {"mute", channels[i], i == 1 ? "on" : "off"}).status, 0);
  }
  for (size_t i = 0; i < 3; ++i) {
    const RunResult got = Run(profile, {"--json", "get", channels[i]});
    EXPECT_EQ(got.status, 0);
    ExpectOneJsonDocument(got.out);
    // The comma closes the number: without it, 5 would also match 50.
    EXPECT_NE(got.out.find("\"volume\":" + volumes[i] + ","), std::string::npos) << got.out;
    EXPECT_NE(got.out.find(i == 1 ? "\"muted\":true" : "\"muted\":false"), std::string::npos);
  }
  const RunResult status = Run(profile, {"--json", "status"});
  EXPECT_EQ(status.status, 0);
  ExpectOneJsonDocument(status.out);
  EXPECT_NE(status.out.find("\"device_type\":" + std::to_string(GetParam())), std::string::npos);
}

// Type 4 is left out because it has no channels to set.
INSTANTIATE_TEST_SUITE_P(Variants, EveryMixerVariant, ::testing::Values(0, 1, 2, 3, 5, 6));

// Volume 0 is stored as attenuation 31 in both halves, 0x1F1F = 31 * 256 + 31 = 7967. A step of 32
// is beyond the codec's range and ends with status 1.
TEST_F(ToneboxCli, AcCodecVariantKeepsItsAttenuationSteps) {
  EXPECT_EQ(Run("type2", {"set", "input", "0"}).status, 0);
  const RunResult status = Run("type2", {"--json", "status"});
  EXPECT_NE(status.out.find("\"ac97.0x16\":7967"), std::string::npos) << status.out;  // 0x1F1F
  EXPECT_EQ(Run("type2", {"set", "input", "32"}).status, 1);
}

// Types 1 and 3 have no switch: the command is well formed but the device cannot do it, hence
// status 1 and not 64.
TEST_F(ToneboxCli, SwitchWhereTheVariantHasOne) {
  EXPECT_EQ(Run("type4", {"switch", "on"}).status, 0);
  EXPECT_NE(Run("type4", {"--json", "status"}).out.find("\"reg.0x010B\":1"), std::string::npos);
  EXPECT_EQ(Run("type2", {"switch", "on"}).status, 0);
  EXPECT_EQ(Run("type6", {"switch", "off"}).status, 0);
  EXPECT_EQ(Run("type1", {"switch", "on"}).status, 1);
  EXPECT_EQ(Run("type3", {"switch", "on"}).status, 1);
}

TEST_F(ToneboxCli, TypeFourHasNoChannelsButItsStatusReads) {
  EXPECT_EQ(Run("type4", {"set", "earphone", "4"}).status, 1);
  EXPECT_EQ(Run("type4", {"get", "mic"}).status, 1);
  const RunResult status = Run("type4", {"--json", "--sim-controller=1", "status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_NE(status.out.find("\"controller\":1"), std::string::npos) << status.out;
  // Channels that cannot be read appear as null, and the status command as a whole still succeeds.
  EXPECT_NE(status.out.find("\"channels\":{\"input\":null"), std::string::npos);
}

TEST_F(ToneboxCli, PresenceInputsAreKeptInTheStateFolder) {
  EXPECT_EQ(
      Run("type6", {"--sim-headset=0", "--sim-input=0", "--sim-controller=1", "status"}).status, 0);
  // No presence options this time, so the values can only come from the folder.
  const RunResult status = Run("type6", {"--json", "status"});
  EXPECT_NE(status.out.find("\"headset\":0,\"input_audio\":0,\"controller\":1"), std::string::npos)
      << status.out;
  EXPECT_TRUE(std::filesystem::exists(devsim::SimAudioStateFile(dir.path()).Path(6)));
}

// 3 means no device and 64 a command line that is not accepted, while 1 is left to operations that
// fail on a device. A volume of 256 does not fit a byte and is refused with 64 even before the
// variant matters.
TEST_F(ToneboxCli, ExitStatuses) {
  EXPECT_EQ(Run("unplugged", {"status"}).status, 3);
  const RunResult none = Run("unplugged", {"--json", "get", "mic"});
  EXPECT_EQ(none.status, 3);
  ExpectOneJsonDocument(none.out);
  EXPECT_EQ(Run("type0", {"set", "mic", "256"}).status, 64);
  EXPECT_EQ(Run("type0", {"get", "bass"}).status, 64);
  EXPECT_EQ(Run("type0", {"mute", "mic", "maybe"}).status, 64);
  EXPECT_EQ(Run("type0", {"--sim-headset=2", "status"}).status, 64);
  EXPECT_EQ(Run("type9", {"status"}).status, 64);
  EXPECT_EQ(RunCli({"--frobnicate", "status"}).status, 64);
  EXPECT_EQ(RunCli({}).status, 64);
  const RunResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tonebox-cli"), std::string::npos);
}

TEST_F(ToneboxCli, DamagedStateFileIsReportedAndKept) {
  const std::string path = devsim::SimAudioStateFile(dir.path()).Path(0);
  // The temporary stream closes at the end of this statement, so the line is in the file before
  // the program starts.
  std::ofstream(path) << "reg.0x0110=0x1FF\n";
  const RunResult result = Run("type0", {"--json", "status"});
  EXPECT_EQ(result.status, 1);
  ExpectOneJsonDocument(result.out);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  // The first line must be unchanged: the failed run may not replace the file with a fresh state.
  EXPECT_EQ(line, "reg.0x0110=0x1FF");
}

}  // namespace
