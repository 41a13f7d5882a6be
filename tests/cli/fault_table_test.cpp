// Every command of the terminal tools that changes the device, run with each --sim-fault kind at
// a few of its exchanges: a run that ends with exit status 0 must leave the device holding the
// change. What the device holds is read by a second, fault-free run of the tool (or, for what
// the device cannot report, from the simulated device's state); a run that fails may leave the
// device either way, but must end with a failure status, never by a signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/cli_process.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Finished;
using cli_test::RunToEnd;

const std::vector<std::string> kFaultKinds = {"refuse", "drop", "corrupt", "disconnect"};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The member `key` of a JSON document up to the end of its value ("\"volume\":9,...").
std::string Member(const std::string& document, const std::string& key) {
  const size_t start = document.find("\"" + key + "\":");
  if (start == std::string::npos) return "(no " + key + " in " + document + ")";
  const size_t end = document.find_first_of(",}", document.find(':', start));
  return document.substr(start, end - start);
}

// The last member of a JSON document, `key`, with what follows it (an object of numbers).
std::string Tail(const std::string& document, const std::string& key) {
  const size_t start = document.find("\"" + key + "\":");
  return start == std::string::npos ? "(no " + key + " in " + document + ")"
                                    : document.substr(start);
}

// How the runs of one table ended, so that a table whose faults never reach the device (all
// runs succeed) or never spare it (all fail) is noticed.
struct Tally {
  int succeeded = 0;
  int failed = 0;
};

// A faulted run ended as a program should: 0 or a failure status, not a signal or a usage error.
void ExpectAnEnd(const Finished& run, const std::string& label) {
  EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 3)
      << label << ": status " << run.status << " (raw " << run.raw << ")\n"
      << run.out << run.err;
}

class FaultTable : public cli_test::ScratchFolderTest {
 protected:
  FaultTable() : ScratchFolderTest("fault-table-") {}

  // A fresh simulated device for one run of the table.
  std::string FreshDevice() {
    const std::string folder = (dir / ("device-" + std::to_string(++devices_))).string();
    fs::remove_all(folder);
    return folder;
  }

 private:
  int devices_ = 0;
};

// ---- tonebox-cli: set, mute, switch --------------------------------------------------------

struct ToneboxCommand {
  std::vector<std::string> arguments;
  // What a second run reads back: the whole simulated device as `status` shows it (every
  // register, every bit: a change must leave the rest of its register as it was), and what
  // `get` tells of the channel.
  std::vector<std::string> read_back;
  std::vector<std::string> members;  // of the read-back document that must match a clean run
};

const std::vector<ToneboxCommand> kToneboxCommands = {
    {{"set", "mic", "12"}, {"status"}, {"simulated_device"}},
    {{"mute", "earphone", "on"}, {"status"}, {"simulated_device"}},
    {{"switch", "on"}, {"status"}, {"simulated_device"}},
};

class ToneboxFaultTable : public FaultTable, public ::testing::WithParamInterface<const char*> {
 protected:
  Finished Run(const std::string& device, const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {TONEBOX_CLI, "--json", std::string("--simulate=") + GetParam(),
                                     "--sim-dir", device};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunToEnd(argv);
  }
  // The members of `command`'s read-back after `arguments` ran on a fresh device (nothing when
  // the run failed).
  std::string HeldAfter(const ToneboxCommand& command, const std::vector<std::string>& arguments,
                        Finished& run) {
    const std::string device = FreshDevice();
    run = Run(device, arguments);
    if (run.status != 0) return {};
    const Finished read = Run(device, command.read_back);
    std::string held;
    for (const std::string& member : command.members) {
      // The simulated device's state ends `status` (an object of numbers, then exit_status).
      held += member == "simulated_device" ? Tail(read.out, member) : Member(read.out, member);
      held += " ";
    }
    return held;
  }
};

TEST_P(ToneboxFaultTable, ExitZeroMeansTheDeviceHoldsTheChange) {
  Tally tally;
  for (const ToneboxCommand& command : kToneboxCommands) {
    Finished clean;
    const std::string changed = HeldAfter(command, command.arguments, clean);
    if (clean.status != 0) continue;  // the variant has no such operation
    for (const std::string& kind : kFaultKinds) {
      // ... and on type 2, 26: the reading a read-modify-write of the codec builds on.
      for (const int at : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 20, 26}) {
        const std::string fault = kind + "@" + std::to_string(at);
        const std::string label = std::string(GetParam()) + " " + command.arguments[0] + " " +
                                  command.arguments[1] + " " + fault;
        std::vector<std::string> arguments = {"--sim-fault", fault};
        arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
        Finished faulted;
        const std::string held = HeldAfter(command, arguments, faulted);
        ExpectAnEnd(faulted, label);
        if (faulted.status != 0) {
          ++tally.failed;
          continue;
        }
        ++tally.succeeded;
        EXPECT_EQ(held, changed) << label << ": exit 0, but the device does not hold the change\n"
                                 << faulted.out;
      }
    }
  }
  EXPECT_GT(tally.failed, 0) << "no fault reached the device";
  EXPECT_GT(tally.succeeded, 0) << "no run outlived its fault";
}

INSTANTIATE_TEST_SUITE_P(Variants, ToneboxFaultTable,
                         ::testing::Values("type0", "type1", "type2", "type3", "type4", "type5",
                                           "type6"));

// ---- burnbox-cli: reg write, iic write, gpio set and write ----------------------------------

// The bridge keeps its registers and pins only while a program runs, so what the device holds
// after an engineering write is read from the run's own trace: the write reached the bridge
// whole unless its exchange was refused, dropped or garbled, or came after a disconnect.
struct EngineeringCommand {
  std::vector<std::string> arguments;
  std::string report;  // the trace line of the report that carries the change starts so
  std::string bytes;   // ... and holds these bytes
  // The bridge cannot report a pin's direction, so a direction report that is acknowledged but
  // lost cannot be seen by any program: only its send's own result decides.
  bool can_be_read_back = true;
};

const std::vector<EngineeringCommand> kEngineeringCommands = {
    {{"reg", "write", "03FF0004", "0BADBEEF"},
     "set-output id=02",
     " 02 0a 00 04 00 ff 03 ef be ad 0b"},
    {{"gpio", "write", "1", "1"}, "set-output id=02", " 02 04 09 01 01"},
    {{"gpio", "set", "1", "out"}, "set-output id=02", " 02 04 08 01 01", false},
    {{"iic", "write", "1a", "30", "5c"}, "set-output id=03", " 03 06 06 1a 02 30 5c"},
};

// The number (from 1) of the trace line of the change's report; 0 when it was never sent.
int ChangeExchange(const std::string& trace, const EngineeringCommand& command) {
  std::istringstream lines(trace);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.starts_with(command.report) && line.find(command.bytes) != std::string::npos)
      return number;
  }
  return 0;
}

bool ReachedWhole(int change, const std::string& kind, int at) {
  if (change == 0) return false;
  if (kind == "disconnect") return at > change;
  return at != change;
}

TEST_F(FaultTable, BurnboxEngineeringWritesEndingWithZeroReachedTheBridge) {
  Tally tally;
  const std::string trace = (dir / "trace.txt").string();
  for (const EngineeringCommand& command : kEngineeringCommands) {
    for (const std::string& kind : kFaultKinds) {
      for (int at = 1; at <= 5; ++at) {
        const std::string fault = kind + "@" + std::to_string(at);
        const std::string label = command.arguments[0] + " " + command.arguments[1] + " " + fault;
        std::vector<std::string> argv = {BURNBOX_CLI, "--simulate", "--sim-dir",   FreshDevice(),
                                         "--trace",   trace,        "--sim-fault", fault};
        argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
        const Finished run = RunToEnd(argv);
        ExpectAnEnd(run, label);
        if (run.status != 0) {
          ++tally.failed;
          continue;
        }
        ++tally.succeeded;
        const bool undetectable = !command.can_be_read_back && kind == "drop";
        if (undetectable) continue;
        EXPECT_TRUE(ReachedWhole(ChangeExchange(ReadText(trace), command), kind, at))
            << label << ": exit 0, but the change never reached the bridge whole\n"
            << ReadText(trace);
      }
    }
  }
  EXPECT_GT(tally.failed, 0);
  EXPECT_GT(tally.succeeded, 0);
}

// ---- burnbox-cli: update --------------------------------------------------------------------

// One shape of the terminal tool's update: which images lie in the folder, what the MCU holds
// after a passed update, and the exchanges at which a fault strikes.
struct UpdateShape {
  const char* name;
  bool with_mcu;
  const char* mcu_after;
  std::vector<int> at;
};

void PrintTo(const UpdateShape& shape, std::ostream* out) {
  *out << shape.name;
}

class BurnboxUpdateFaultTable : public FaultTable,
                                public ::testing::WithParamInterface<UpdateShape> {};

// An update that ends with 0 leaves the device holding the images; one that fails is run again
// with nothing going wrong, on the device as the failure left it, and that run passes: a user
// can always try again.
TEST_P(BurnboxUpdateFaultTable, EndsHoldingTheImagesOrCanBeRunAgain) {
  const UpdateShape& shape = GetParam();
  const std::string images = (dir / "images").string();
  const Finished made =
      RunToEnd({MAKE_SIM_IMAGES, images, "--usb-version", "1.0.4.0", "--mcu-version", "01.07"});
  ASSERT_EQ(made.status, 0) << made.err;
  if (!shape.with_mcu) fs::remove(fs::path(images) / "mcu.bin");
  const std::string image = ReadText(fs::path(images) / "firmware.hex");
  Tally tally;
  for (const int at : shape.at) {
    for (const std::string& kind : kFaultKinds) {
      const std::string fault = kind + "@" + std::to_string(at);
      const std::string device = FreshDevice();
      const std::vector<std::string> cli = {BURNBOX_CLI, "--simulate", "--sim-dir",
                                            device,      "--dir",      images};
      std::vector<std::string> update = cli;
      update.insert(update.end(), {"--yes", "--sim-fault", fault, "update"});
      const Finished run = RunToEnd(update);
      ExpectAnEnd(run, fault);
      if (run.status != 0) {
        ++tally.failed;
        std::vector<std::string> again = cli;
        again.insert(again.end(), {"--yes", "update"});
        const Finished retried = RunToEnd(again);
        ASSERT_EQ(retried.status, 0) << fault << ": the update run again did not pass\n"
                                     << retried.out << retried.err;
      } else {
        ++tally.succeeded;
      }
      std::vector<std::string> info = cli;
      info.insert(info.end(), {"--json", "info"});
      const Finished versions = RunToEnd(info);
      EXPECT_EQ(Member(versions.out, "usb_device"), "\"usb_device\":\"1.0.4.0\"") << fault;
      EXPECT_EQ(Member(versions.out, "mcu_device"),
                std::string("\"mcu_device\":\"") + shape.mcu_after + "\"")
          << fault;
      const std::string dump = (dir / "dump.bin").string();
      std::vector<std::string> dumping = cli;
      dumping.insert(dumping.end(), {"dump", dump});
      ASSERT_EQ(RunToEnd(dumping).status, 0) << fault;
      EXPECT_TRUE(ReadText(dump) == image) << fault << ": the flash does not hold the image";
    }
  }
  EXPECT_GT(tally.failed, 0);
  EXPECT_GT(tally.succeeded, 0);
}

// Exchanges in the MCU update (program frames, verification), the USB update (flash windows,
// data reports, verification) and the closing lighting commands of a run of about 5100; the
// USB update alone, in its version read, its erase and its write.
INSTANTIATE_TEST_SUITE_P(
    Shapes, BurnboxUpdateFaultTable,
    ::testing::Values(UpdateShape{"McuThenUsbEarly", true, "01.07", {1, 60, 400, 5037}},
                      UpdateShape{"McuThenUsbLate", true, "01.07", {1500, 2500, 4000, 5100}},
                      UpdateShape{"UsbAlone", false, "01.02", {9, 1000, 3000, 5040}}),
    [](const ::testing::TestParamInfo<UpdateShape>& row) { return std::string(row.param.name); });

}  // namespace
