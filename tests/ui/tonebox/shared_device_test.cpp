// The tonebox window and tonebox-cli on one simulated device: the second program waits for the
// first or is refused, and the device ends holding exactly what the last reported success
// wrote. Also the program's refusal of a state folder it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/ui/tonebox/window_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;
using cli_test::CliProcess;

// Turns the event loop until another thread made `condition` true; gives up after a generous
// bound (a failure, not a measurement) instead of hanging.
template <typename Condition>
bool TurnLoopUntil(Condition condition) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    QCoreApplication::processEvents();
    std::this_thread::yield();
  }
  return true;
}

std::vector<std::string> Cli(const std::string& sim_dir, bool wait,
                             const std::vector<std::string>& command) {
  std::vector<std::string> argv{TONEBOX_CLI_PATH, "--simulate=type2", "--sim-dir", sim_dir};
  if (wait) argv.emplace_back("--wait");
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// A channel as tonebox-cli reads it from the device.
struct Reading {
  int volume = -1;
  bool muted = false;
};

std::optional<Reading> Read(const std::string& sim_dir, const std::string& channel) {
  const cli_test::Finished got = cli_test::RunToEnd(Cli(sim_dir, true, {"--json", "get", channel}));
  std::smatch volume;
  if (got.status != 0 || !std::regex_search(got.out, volume, std::regex("\"volume\":\\s*(\\d+)")))
    return std::nullopt;
  return Reading{std::stoi(volume[1]),
                 std::regex_search(got.out, std::regex("\"muted\":\\s*true"))};
}

// What the window does while the device answers late: it then holds the device.
enum class WindowAction { kMicPageUp, kEarphoneMuteButton };

struct Case {
  const char* name;
  WindowAction window;
  std::vector<std::string> cli;  // tonebox-cli's command
  bool wait;                     // tonebox-cli --wait
  std::string cli_channel;       // the channel tonebox-cli changes
  Reading cli_wrote;             // ... and what it wrote there (volume -1: not a volume)
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class WindowAndTerminal : public ::testing::TestWithParam<Case> {};

TEST_P(WindowAndTerminal, SecondProgramWaitsOrIsRefusedAndTheLastSuccessStands) {
  const Case& c = GetParam();
  WindowRig rig(2);
  rig.store().WriteValue("", "MICmute", 0);
  rig.store().WriteValue("", "HeadPhonemute", 0);
  rig.app().Start();
  rig.Settle();
  const std::string cli_channel = c.cli_channel;
  const std::optional<Reading> untouched = Read(rig.sim_dir(), cli_channel);
  ASSERT_TRUE(untouched);

  // The window's change stops in its exchange with the device: the window holds the device.
  devsim::SlowAnswers& slow = rig.sim().hid_chip->Slow();
  slow.Hold();
  if (c.window == WindowAction::kMicPageUp) {
    rig.Slider(AudioChannel::kMic)->setFocus();
    QTest::keyClick(rig.Slider(AudioChannel::kMic), Qt::Key_PageUp);
  } else {
    QTest::mouseClick(rig.Button(AudioChannel::kEarphone), Qt::LeftButton);
  }
  ASSERT_TRUE(TurnLoopUntil([&slow] { return slow.Waiting() > 0; }));

  CliProcess cli(Cli(rig.sim_dir(), c.wait, c.cli));
  int status = -1;
  if (c.wait) {
    slow.Release();
    rig.Settle();
    status = CliProcess::ExitStatus(cli.Finish());
  } else {
    // Refused while the window holds the device, after waiting a moment for its short hold.
    status = CliProcess::ExitStatus(cli.Finish());
    slow.Release();
    rig.Settle();
  }

  const AudioChannel window_channel =
      c.window == WindowAction::kMicPageUp ? AudioChannel::kMic : AudioChannel::kEarphone;
  const std::string window_channel_name = window_channel == AudioChannel::kMic ? "mic" : "earphone";
  const std::optional<Reading> window_result = Read(rig.sim_dir(), window_channel_name);
  const std::optional<Reading> cli_result = Read(rig.sim_dir(), cli_channel);
  ASSERT_TRUE(window_result && cli_result);
  // The window's change reached the device and stays there.
  if (c.window == WindowAction::kMicPageUp) {
    EXPECT_EQ(window_result->volume, rig.Slider(AudioChannel::kMic)->value());
  } else {
    EXPECT_TRUE(window_result->muted);
  }
  if (c.wait) {
    EXPECT_EQ(status, 0) << cli.err;
    if (c.cli_wrote.volume >= 0) {
      EXPECT_EQ(cli_result->volume, c.cli_wrote.volume);
    }
    EXPECT_EQ(cli_result->muted, c.cli_wrote.muted);
  } else {
    EXPECT_EQ(status, 1) << cli.out << cli.err;
    EXPECT_NE(cli.err.find("in use by tonebox (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << cli.err;
    EXPECT_EQ(cli_result->volume, untouched->volume);
    EXPECT_EQ(cli_result->muted, untouched->muted);
  }
}

INSTANTIATE_TEST_SUITE_P(ToneboxSharedDevice, WindowAndTerminal,
                         ::testing::Values(Case{"slider_vs_set",
                                                WindowAction::kMicPageUp,
                                                {"set", "earphone", "7"},
                                                false,
                                                "earphone",
                                                {7, false}},
                                           Case{"slider_vs_waiting_set",
                                                WindowAction::kMicPageUp,
                                                {"set", "earphone", "7"},
                                                true,
                                                "earphone",
                                                {7, false}},
                                           Case{"mute_vs_set",
                                                WindowAction::kEarphoneMuteButton,
                                                {"set", "mic", "5"},
                                                false,
                                                "mic",
                                                {5, false}},
                                           Case{"mute_vs_waiting_mute",
                                                WindowAction::kEarphoneMuteButton,
                                                {"mute", "mic", "on"},
                                                true,
                                                "mic",
                                                {-1, true}}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

// A state folder the simulated device cannot use stops tonebox and tonebox-cli with one
// message, before any window opens.
TEST(ToneboxSharedDevice, AnUnusableStateFolderStopsBothPrograms) {
  struct Folder {
    const char* name;
    void (*plant)(const std::string& sim_dir);
  };
  const Folder folders[] = {
      {"a regular file", [](const std::string& sim_dir) { std::ofstream(sim_dir) << "x"; }},
      {"a FIFO state file",
       [](const std::string& sim_dir) {
         ::mkdir(sim_dir.c_str(), 0700);
         ::mkfifo((sim_dir + "/audio-state-type0").c_str(), 0600);
       }},
  };
  for (const Folder& folder : folders) {
    testing_support::TempDir root;
    const std::string sim_dir = root.path() + "/sim";
    folder.plant(sim_dir);
    for (const char* program : {TONEBOX_PATH, TONEBOX_CLI_PATH}) {
      std::vector<std::string> argv{program, "--simulate=type0", "--sim-dir", sim_dir};
      if (std::string(program) == TONEBOX_CLI_PATH) argv.emplace_back("status");
      const cli_test::Finished run = cli_test::RunToEnd(argv);
      EXPECT_EQ(run.status, 1) << program << " with " << folder.name << ": " << run.err;
      EXPECT_NE(run.err.find(sim_dir), std::string::npos) << program << ": " << run.err;
    }
  }
}

}  // namespace
}  // namespace tonebox_test
