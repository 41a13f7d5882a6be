// Sessions recorded against the simulated device replay to the same standard output, exit
// status and trace; recordings are read by our own reader and by tshark; a replay that
// differs names the exchange.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "record/pcapng_reader.h"
#include "record/usb_packet.h"
#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_check.h"
#include "tests/record/recording_check.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Finished;
using cli_test::RunToEnd;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class ReplayTest : public cli_test::ScratchFolderTest {
 protected:
  ReplayTest() : ScratchFolderTest("record-replay-") {}
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // The update keeps its copy of the USB string in the user's state: here, the test's folder.
    ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // Runs `tool` on the simulated device with a recording (and the simulated bridge's trace,
  // `traced`), then again from the recording with a trace, and expects the same output and
  // exit status.
  Finished RecordAndReplay(const std::string& tool, const std::vector<std::string>& simulate,
                           const std::vector<std::string>& command, bool traced = true,
                           const std::function<void()>& between = {}) {
    std::vector<std::string> options = {"--sim-dir", sim, "--record", Path("run.pcapng")};
    if (traced) options = Join(options, {"--trace", Path("run.trace")});
    const Finished recorded = RunToEnd(Join(Join({tool}, simulate), Join(options, command)));
    if (between) between();
    const Finished replayed = RunToEnd(
        Join({tool, "--replay", Path("run.pcapng"), "--trace", Path("replay.trace")}, command));
    EXPECT_EQ(replayed.status, recorded.status) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out);
    return recorded;
  }
  // The recording read field by field, and by tshark when it is there.
  void CheckRecordingOf(const std::string& program, size_t hid_reports) {
    const record_test::RecordingSummary summary =
        record_test::CheckRecording(Path("run.pcapng"), program);
    EXPECT_EQ(static_cast<size_t>(summary.hid_get_reports + summary.hid_set_reports), hid_reports);
    const auto tshark = record_test::TsharkRequests(Path("run.pcapng"));
    if (!tshark) return;  // checked below by a test of its own
    auto counts = *tshark;
    EXPECT_EQ(counts["malformed"], 0);
    EXPECT_EQ(counts["hid:0x01"], summary.hid_get_reports);
    EXPECT_EQ(counts["hid:0x09"], summary.hid_set_reports);
    EXPECT_EQ(counts["uvc:0x01"] + counts["uvc:0x81"] + counts["uvc:0x85"] + counts["uvc:0x86"],
              summary.uvc_requests);
  }
};

// The updater's sessions, each replayed byte for byte: the trace of the replay is the trace of
// the simulated run, and a dump writes the same file.
TEST_F(ReplayTest, UpdaterSessionsReplayByteForByte) {
  ASSERT_EQ(RunToEnd({MAKE_SIM_IMAGES, Path("images")}).status, 0);
  const std::string dump = Path("flash.bin");
  struct Case {
    const char* name;
    std::vector<std::string> command;
  };
  const Case cases[] = {
      {"info", {"info"}},
      {"update", {"--dir", Path("images"), "--yes", "update"}},
      {"dump", {"dump", dump}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // What the simulated run wrote is moved aside, for the replay's to be compared with it.
    const Finished recorded = RecordAndReplay(BURNBOX_CLI, {"--simulate"}, c.command, true, [&] {
      if (fs::exists(dump)) fs::rename(dump, Path("recorded.bin"));
    });
    EXPECT_EQ(recorded.status, 0) << recorded.err;
    const std::string trace = ReadFile(Path("run.trace"));
    EXPECT_EQ(ReadFile(Path("replay.trace")), trace);
    CheckRecordingOf("burnbox-cli", LineCount(trace));
  }
  // The replayed dump wrote the file the simulated one did.
  EXPECT_EQ(fs::file_size(dump), 8u << 20);
  EXPECT_EQ(ReadFile(dump), ReadFile(Path("recorded.bin")));
}

class MixerReplayTest : public ReplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(MixerReplayTest, StatusAndSetReplay) {
  const std::string profile = "--simulate=type" + std::to_string(GetParam());
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"set", "earphone", "20"},
        std::vector<std::string>{"status"}}) {
    SCOPED_TRACE(command.front());
    const Finished recorded = RecordAndReplay(TONEBOX_CLI, {profile}, command, false);
    EXPECT_TRUE(recorded.status == 0 || recorded.status == 1) << recorded.err;
    CheckRecordingOf("tonebox-cli", LineCount(ReadFile(Path("replay.trace"))));
  }
}

INSTANTIATE_TEST_SUITE_P(AllVariants, MixerReplayTest, ::testing::Range(0, 7));

// The recording kept in the tree replays to the output kept beside it.
TEST_F(ReplayTest, FixtureReplays) {
  const std::string fixture = std::string(RECORD_FIXTURES) + "/tonebox-type0-status";
  const Finished replayed = RunToEnd({TONEBOX_CLI, "--replay", fixture + ".pcapng", "status"});
  EXPECT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_EQ(replayed.out, ReadFile(fixture + ".out"));
  record_test::CheckRecording(fixture + ".pcapng", "tonebox-cli");
}

TEST_F(ReplayTest, DifferingReplayNamesTheExchange) {
  RunToEnd({TONEBOX_CLI, "--simulate=type6", "--sim-dir", sim, "--record", Path("run.pcapng"),
            "set", "earphone", "20"});
  const Finished replayed =
      RunToEnd({TONEBOX_CLI, "--replay", Path("run.pcapng"), "set", "earphone", "21"});
  EXPECT_EQ(replayed.status, 65);
  EXPECT_NE(replayed.err.find("differs from the recording at exchange 1: the program asked for "
                              "set-output id=03"),
            std::string::npos)
      << replayed.err;
  EXPECT_NE(replayed.err.find("; the recording has set-output id=03"), std::string::npos);
  // A command the recording never saw differs too (it ends before).
  const Finished other = RunToEnd({TONEBOX_CLI, "--replay", Path("run.pcapng"), "status"});
  EXPECT_EQ(other.status, 65) << other.err;
  // With --json the difference is the run's one document, whichever tool meets it.
  for (const auto& [tool, command] : {std::pair{TONEBOX_CLI, "status"}, {BURNBOX_CLI, "info"}}) {
    const Finished json = RunToEnd({tool, "--json", "--replay", Path("run.pcapng"), command});
    EXPECT_EQ(json.status, 65) << tool;
    EXPECT_TRUE(cli_test::IsOneJsonDocument(json.out)) << tool << ": " << json.out;
    EXPECT_NE(json.out.find("differs from the recording at exchange"), std::string::npos)
        << json.out;
  }
}

// A recording that cannot be written stops the program before the device is reached.
TEST_F(ReplayTest, UnwritableRecordingStopsFirst) {
  const std::string dump = Path("flash.bin");
  const Finished run = RunToEnd({BURNBOX_CLI, "--simulate", "--sim-dir", sim, "--record",
                                 Path("missing/run.pcapng"), "dump", dump});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write the recording"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dump));
}

TEST_F(ReplayTest, BrokenRecordingsAreRefused) {
  RunToEnd({BURNBOX_CLI, "--simulate", "--sim-dir", sim, "--record", Path("run.pcapng"), "info"});
  const std::string whole = ReadFile(Path("run.pcapng"));
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"empty", ""},
      {"cut short", whole.substr(0, whole.size() / 2 + 1)},
      {"not pcapng", "this is text, not a recording\n"},
  };
  for (const auto& [name, bytes] : broken) {
    SCOPED_TRACE(name);
    std::ofstream(Path("broken.pcapng"), std::ios::binary) << bytes;
    const Finished run = RunToEnd({BURNBOX_CLI, "--replay", Path("broken.pcapng"), "info"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot be replayed"), std::string::npos) << run.err;
  }
}

TEST_F(ReplayTest, ReplayRefusesADevice) {
  const Finished run =
      RunToEnd({BURNBOX_CLI, "--simulate", "--replay", Path("run.pcapng"), "info"});
  EXPECT_EQ(run.status, 64);
  EXPECT_NE(run.err.find("--replay"), std::string::npos) << run.err;
}

// Wireshark decodes the recording kept in the tree: every HID report and UVC request as what
// it is, nothing malformed. (The sessions above check every recording the same way.)
TEST(TsharkTest, DecodesTheFixture) {
  const std::string fixture = std::string(RECORD_FIXTURES) + "/tonebox-type0-status.pcapng";
  const auto counts = record_test::TsharkRequests(fixture);
  if (!counts) GTEST_SKIP() << "tshark is not installed (scripts/setup.sh installs it)";
  const record_test::RecordingSummary summary = record_test::CheckRecording(fixture, "tonebox-cli");
  auto decoded = *counts;
  EXPECT_EQ(decoded["malformed"], 0);
  EXPECT_EQ(decoded["hid:0x01"], summary.hid_get_reports);
  EXPECT_EQ(decoded["hid:0x09"], summary.hid_set_reports);
  EXPECT_EQ(decoded["uvc:0x01"] + decoded["uvc:0x81"], summary.uvc_requests);
  EXPECT_GT(summary.uvc_requests, 0);
}

// A GET_REPORT's completion holds the report the device answered (as long as the report
// descriptor declares it), not the whole of the program's buffer: what the USB bus carries and a
// kernel's usbmon capture of the same run holds.
TEST_F(ReplayTest, GetReportCompletionsHoldTheAnsweredReport) {
  RecordAndReplay(BURNBOX_CLI, {"--simulate"}, {"info"});
  const std::string file = ReadFile(Path("run.pcapng"));
  std::string error;
  const auto contents = record::ReadPcapng(
      std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), error);
  ASSERT_TRUE(contents) << error;
  // The simulated bridge's input reports: flash data, command answers, IIC answers.
  const std::map<uint8_t, size_t> report_length = {{1, 4100}, {2, 32}, {3, 192}};
  std::map<uint64_t, record::UsbSetup> gets;
  std::map<uint8_t, int> checked;
  for (const record::PcapngBlock& block : contents->blocks) {
    if (block.kind != record::PcapngBlockKind::kPacket) continue;
    const auto event = record::DecodeUsbEvent(block.data, error);
    if (!event) continue;
    if (event->type == record::UsbEventType::kSubmit) {
      if (event->setup && event->setup->request_type == 0xA1 && event->setup->request == 0x01)
        gets[event->urb_id] = *event->setup;
      continue;
    }
    const auto get = gets.find(event->urb_id);
    if (get == gets.end() || event->status != 0) continue;
    const auto id = static_cast<uint8_t>(get->second.value & 0xFF);
    ASSERT_TRUE(report_length.count(id)) << int{id};
    EXPECT_EQ(event->data.size(), std::min<size_t>(report_length.at(id), get->second.length))
        << "input report " << int{id};
    ++checked[id];
  }
  EXPECT_GT(checked[2], 0);
  EXPECT_GT(checked[3], 0);
}

}  // namespace
