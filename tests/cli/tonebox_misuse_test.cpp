// tonebox-cli tried as a hostile user would: two programs on one device, usage errors under
// --json, bad state files, output that cannot be written, faults from the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_lock.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_check.h"

namespace {

namespace fs = std::filesystem;
using cli_test::CliProcess;
using cli_test::Finished;
using cli_test::IsOneJsonDocument;
using cli_test::RunToEnd;

class ToneboxMisuse : public cli_test::ScratchFolderTest {
 protected:
  ToneboxMisuse() : ScratchFolderTest("tonebox-misuse-") {}

  std::vector<std::string> Cli(std::vector<std::string> arguments,
                               const std::string& profile = "type0") const {
    std::vector<std::string> argv = {TONEBOX_CLI, "--simulate=" + profile, "--sim-dir", sim};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  Finished Run(std::vector<std::string> arguments, const std::string& profile = "type0") const {
    return RunToEnd(Cli(std::move(arguments), profile));
  }
};

TEST_F(ToneboxMisuse, ASecondProgramIsRefusedOrWaits) {
  fs::create_directories(sim);
  platform::DeviceLock held;
  std::string error;
  ASSERT_EQ(held.LockStateFolder(sim, {}, error), platform::DeviceLockStatus::kHeld) << error;
  const Finished refused = Run({"--json", "set", "mic", "9"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(refused.out)) << refused.out;
  EXPECT_NE(refused.out.find("in use by another program"), std::string::npos) << refused.out;

  CliProcess waiting(Cli({"--wait", "set", "mic", "9"}));
  held.Release();
  EXPECT_EQ(CliProcess::ExitStatus(waiting.Finish()), 0) << waiting.err;
  EXPECT_NE(Run({"--json", "get", "mic"}).out.find("\"volume\":9,"), std::string::npos);
}

TEST_F(ToneboxMisuse, TwoLoopsOfSetsLoseNoSetting) {
  // Two loops set two channels at once, waiting for each other: every last value is kept.
  auto loop = [this](const std::string& channel) {
    for (int value = 1; value <= 12; ++value) {
      EXPECT_EQ(Run({"--wait", "set", channel, std::to_string(value)}).status, 0);
    }
  };
  std::thread earphone(loop, "earphone");
  std::thread mic(loop, "mic");
  earphone.join();
  mic.join();
  const Finished status = Run({"--json", "status"});
  EXPECT_NE(status.out.find("\"earphone\":{\"volume\":12,"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("\"mic\":{\"volume\":12,"), std::string::npos) << status.out;
}

TEST_F(ToneboxMisuse, ReadingNeverWritesTheState) {
  ASSERT_EQ(Run({"set", "mic", "9"}).status, 0);
  const fs::path state = dir / "sim" / "audio-state-type0";
  struct stat before {};
  ASSERT_EQ(::stat(state.c_str(), &before), 0);
  ASSERT_EQ(Run({"status"}).status, 0);
  ASSERT_EQ(Run({"get", "mic"}).status, 0);
  struct stat after {};
  ASSERT_EQ(::stat(state.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_FALSE(fs::exists(dir / "sim" / "audio-state-type1"));
  ASSERT_EQ(Run({"status"}, "type1").status, 0);
  EXPECT_FALSE(fs::exists(dir / "sim" / "audio-state-type1"));
}

TEST_F(ToneboxMisuse, UsageErrorsPrintOneJsonDocument) {
  const std::vector<std::vector<std::string>> cases = {
      {TONEBOX_CLI, "--json", "--bogus", "status"},
      {TONEBOX_CLI, "--json", "status", "--sim-dir"},
      {TONEBOX_CLI, "--json", "--simulate=type9", "status"},
      {TONEBOX_CLI, "--json", "get", "bass"},
      {TONEBOX_CLI, "--json", "frobnicate"},
      {TONEBOX_CLI, "--json"},
      {TONEBOX_CLI, "--json", "--simulate", "--sim-fault", "refuse", "status"},
  };
  for (const std::vector<std::string>& argv : cases) {
    const Finished run = RunToEnd(argv);
    EXPECT_EQ(run.status, 64) << argv.back();
    EXPECT_TRUE(IsOneJsonDocument(run.out)) << argv.back() << ": " << run.out;
    EXPECT_EQ(run.out.find("\"error\":\"\""), std::string::npos) << run.out;
  }
}

// A "--json" that is the value of an option (here the recording's file name) does not ask for
// JSON: the refusal is written as text on standard error.
TEST_F(ToneboxMisuse, AJsonThatIsAnOptionsValueAsksForNoJson) {
  for (const char* option : {"--record", "--replay", "--sim-dir"}) {
    const Finished run = RunToEnd({TONEBOX_CLI, option, "--json", "frobnicate"});
    EXPECT_EQ(run.status, 64) << option;
    EXPECT_EQ(run.out, "") << option;
    EXPECT_NE(run.err.find("tonebox-cli: unknown command 'frobnicate'"), std::string::npos)
        << option << ": " << run.err;
  }
}

TEST_F(ToneboxMisuse, BadStateFilesAreClearErrorsNeverHangs) {
  fs::create_directories(sim);
  const fs::path state = dir / "sim" / "audio-state-type0";
  ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0);
  const Finished fifo = Run({"--json", "status"});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(fifo.out)) << fifo.out;
  EXPECT_NE(fifo.out.find("not a regular file"), std::string::npos) << fifo.out;
  fs::remove(state);

  // A damaged line with control characters and bytes that are not UTF-8.
  std::ofstream(state) << "reg.0x0110\x1b[31m\xff=1\n";
  const Finished json = Run({"--json", "status"});
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(json.out)) << json.out;
  const Finished text = Run({"status"});
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(cli_test::HasNoControlCharacters(text.err)) << text.err;
  EXPECT_NE(text.err.find("reg.0x0110?[31m\xEF\xBF\xBD=1"), std::string::npos) << text.err;

  // A state folder that is a file.
  std::ofstream(dir / "file") << "x";
  const Finished file = RunToEnd({TONEBOX_CLI, "--json", "--simulate", "--sim-dir",
                                  (dir / "file").string(), "set", "mic", "3"});
  EXPECT_EQ(file.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(file.out)) << file.out;
}

TEST_F(ToneboxMisuse, OutputThatCannotBeWrittenIsAFailure) {
  EXPECT_EQ(RunToEnd(Cli({"status"}), "/dev/full").status, 1);
  EXPECT_EQ(RunToEnd(Cli({"--json", "get", "mic"}), "/dev/full").status, 1);
  EXPECT_EQ(RunToEnd({TONEBOX_CLI, "--help"}, "/dev/full").status, 1);
}

// A disk that is full when the simulated device's state is saved (here: no file may grow): the
// change is lost with the run, so the document reports the failure, not the change.
TEST_F(ToneboxMisuse, AChangeTheStateFolderCannotTakeIsReportedAsAFailure) {
  ASSERT_EQ(Run({"set", "mic", "10"}).status, 0);
  std::string command = "trap '' XFSZ; ulimit -f 0; exec";
  for (const std::string& arg : Cli({"--json", "set", "mic", "99"})) command += " '" + arg + "'";
  const Finished full = RunToEnd({"/bin/sh", "-c", command});
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_TRUE(IsOneJsonDocument(full.out)) << full.out;
  EXPECT_EQ(cli_test::DocumentDisagreement(full.out, full.status), "") << full.out;
  EXPECT_NE(full.out.find("\"ok\":false,\"error\":\""), std::string::npos) << full.out;
  EXPECT_NE(Run({"--json", "get", "mic"}).out.find("\"volume\":10,"), std::string::npos);
}

TEST_F(ToneboxMisuse, ASetIntoAClosedPipeReachesTheDeviceAndFails) {
  const cli_test::ClosedPipe pipe;
  const Finished cut = RunToEnd(Cli({"set", "mic", "9"}), pipe.Path());
  EXPECT_EQ(cut.status, 1) << "raw status " << cut.raw;
  EXPECT_NE(cut.err.find("standard output could not be written"), std::string::npos) << cut.err;
  EXPECT_NE(Run({"--json", "get", "mic"}).out.find("\"volume\":9,"), std::string::npos);
  EXPECT_EQ(RunToEnd({TONEBOX_CLI, "--help"}, pipe.Path()).status, 1);
}

TEST_F(ToneboxMisuse, SimFaultsReachTheDevice) {
  const Finished gone = Run({"--json", "--sim-fault", "disconnect@1", "get", "mic"});
  EXPECT_NE(gone.status, 0);
  EXPECT_TRUE(IsOneJsonDocument(gone.out)) << gone.out;
  // A corrupted exchange changes what the tool reads, on both kinds of transport.
  for (const std::string profile : {"type0", "type6"}) {
    ASSERT_EQ(Run({"set", "mic", "9"}, profile).status, 0);
    bool some_reading_changed = false;
    for (int n = 1; n <= 60 && !some_reading_changed; ++n) {
      const Finished faulted =
          Run({"--json", "--sim-fault", "corrupt@" + std::to_string(n), "get", "mic"}, profile);
      EXPECT_TRUE(IsOneJsonDocument(faulted.out)) << faulted.out;
      some_reading_changed = faulted.out.find("\"volume\":9,") == std::string::npos;
    }
    EXPECT_TRUE(some_reading_changed) << profile;
  }
}

TEST_F(ToneboxMisuse, ASetOrMuteTheDeviceDidNotKeepFailsNamingWhatItHolds) {
  // Faults at the exchange that carries the setting, on each kind of transport: the device
  // refuses it, acknowledges and loses it, or takes it garbled.
  struct Case {
    std::string profile;
    std::vector<std::string> command;
    std::string fault;
    std::string held;  // what the error says (the device holds, or did not take)
  };
  const std::vector<Case> cases = {
      // A refused data block is not followed by its command (which would write stale data).
      {"type0", {"set", "mic", "9"}, "refuse@6", "the device did not take mic volume 9"},
      {"type0", {"set", "mic", "9"}, "corrupt@6", "the device's mic volume is "},
      {"type0", {"mute", "mic", "on"}, "drop@6", "the device's mic is sounding"},
      {"type1", {"set", "mic", "9"}, "drop@5", "the device's mic volume is 6"},
      {"type3", {"set", "mic", "9"}, "refuse@8", "the device's mic volume is 6"},
      {"type3", {"mute", "mic", "on"}, "corrupt@8", "the device's mic is sounding"},
      {"type5", {"mute", "mic", "on"}, "refuse@6", "the device did not take mic muted"},
      {"type6", {"set", "mic", "9"}, "refuse@1", "the device's mic volume is 6"},
      {"type6", {"mute", "mic", "on"}, "drop@1", "the device's mic is sounding"},
  };
  for (const Case& c : cases) {
    const std::string label = c.profile + " " + c.command[0] + " " + c.fault;
    std::filesystem::remove_all(sim);
    std::vector<std::string> arguments = {"--json", "--sim-fault", c.fault};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const Finished faulted = Run(arguments, c.profile);
    EXPECT_EQ(faulted.status, 1) << label << ": " << faulted.out;
    EXPECT_TRUE(IsOneJsonDocument(faulted.out)) << label << ": " << faulted.out;
    EXPECT_NE(faulted.out.find(c.held), std::string::npos) << label << ": " << faulted.out;
    // The device holds what the error says, not what was asked for.
    const Finished get = Run({"--json", "get", "mic"}, c.profile);
    const std::string asked = c.command[0] == "set" ? "\"volume\":9," : "\"muted\":true";
    EXPECT_EQ(get.out.find(asked), std::string::npos) << label << ": " << get.out;
  }
}

// A change that keeps the other fields of its register (type 2: one codec register holds a
// channel's attenuation, its mute and more) is built on a reading that the device dropped
// (exchange 26) or garbled: the run either keeps the rest of the register as it was, or fails.
// And a change that reached the register garbled is never reported as made.
TEST_F(ToneboxMisuse, ExitZeroOnlyWhenTheWholeRegisterHoldsTheChange) {
  struct Case {
    std::string profile;
    std::vector<std::string> command;
    std::string fault;
  };
  const std::vector<Case> cases = {
      {"type2", {"mute", "earphone", "on"}, "drop@26"},
      {"type2", {"mute", "earphone", "on"}, "corrupt@26"},
      {"type2", {"mute", "input", "on"}, "drop@26"},
      {"type2", {"set", "earphone", "20"}, "drop@26"},
      {"type2", {"set", "earphone", "20"}, "corrupt@26"},
      // Garbled into another non-zero byte, which a mute get alone would take for "muted".
      {"type0", {"mute", "mic", "on"}, "corrupt@6"},
  };
  // Everything the simulated device holds, as the last member of `status` shows it.
  auto held = [this](const std::string& profile) {
    const std::string out = Run({"--json", "status"}, profile).out;
    const size_t start = out.find("\"simulated_device\":");
    return start == std::string::npos ? out : out.substr(start);
  };
  for (const Case& c : cases) {
    const std::string label = c.profile + " " + c.command[0] + " " + c.command[1] + " " + c.fault;
    fs::remove_all(sim);
    ASSERT_EQ(Run(c.command, c.profile).status, 0) << label;
    const std::string changed = held(c.profile);
    fs::remove_all(sim);
    std::vector<std::string> arguments = {"--json", "--sim-fault", c.fault};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const Finished faulted = Run(arguments, c.profile);
    EXPECT_TRUE(IsOneJsonDocument(faulted.out)) << label << ": " << faulted.out;
    if (faulted.status == 0) {
      EXPECT_EQ(held(c.profile), changed) << label << ": exit 0, but the device holds otherwise";
    } else {
      EXPECT_EQ(faulted.status, 1) << label;
      EXPECT_NE(faulted.out.find("\"error\":\""), std::string::npos) << label << faulted.out;
    }
  }
}

}  // namespace
