// burnbox-cli tried as a hostile user would: two programs on one device, signals during an
// update, usage errors under --json, bad state folders, output that cannot be written, faults
// from the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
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

// Binary mode keeps the bytes exact, so that dumps and images can be compared. A file that cannot
// be opened reads as an empty string, which then fails the comparison with the expected text
// instead of stopping the test.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A flash data report written by the USB update, a program frame of the MCU update (IIC
// write of register 0xE2, letter 'w') and a flash data report read.
constexpr const char* kFlashWriteMarker = "set-output id=01";
// This has to match the trace's own wording character for character, the `ok` and the spacing
// included. A change of the trace format must be made here as well, or the tests that wait for
// this text never see it.
constexpr const char* kMcuProgramMarker = "set-output id=03 len=192 ok 03 8d 06 1a 89 e2 77";
constexpr const char* kFlashReadMarker = "get-input id=01";

// Holds what the tests share: the scratch folder `dir`, and the state folder `sim` in it, which
// outlives each process. One run can therefore update the simulated device and a later run can be
// asked what it holds. A test that needs a new device again has to remove `sim`.
class BurnboxMisuse : public cli_test::ScratchFolderTest {
 protected:
  BurnboxMisuse() : ScratchFolderTest("burnbox-misuse-") {}

  // Images in dir/NAME with the given USB and MCU versions.
  std::string MakeImages(const std::string& name, const std::string& usb, const std::string& mcu) {
    const std::string folder = (dir / name).string();
    const Finished made =
        RunToEnd({MAKE_SIM_IMAGES, folder, "--usb-version", usb, "--mcu-version", mcu});
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded here
    // and the test goes on with the folder.
    EXPECT_EQ(made.status, 0) << made.err;
    return folder;
  }
  // burnbox-cli on the simulated device in `sim`, images from `images`.
  std::vector<std::string> Cli(const std::string& images,
                               std::vector<std::string> arguments) const {
    // The common options come first and the test's own words last, so `arguments` may begin with
    // further options. With {"--json", "info"} the command ends in `--dir IMAGES --json info`, and
    // a later `--simulate=blank-mcu` takes effect over the plain `--simulate` given here.
    std::vector<std::string> argv = {BURNBOX_CLI, "--simulate", "--sim-dir", sim, "--dir", images};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  Finished Run(const std::string& images, std::vector<std::string> arguments) const {
    return RunToEnd(Cli(images, std::move(arguments)));
  }
  // The versions `info --json` reports of the device.
  std::string DeviceVersions(const std::string& images) const {
    // This is a run of its own that needs the device lock, so a process that holds the device must
    // have finished before it is called; otherwise the answer is a refusal.
    const Finished info = Run(images, {"--json", "info"});
    const size_t start = info.out.find("\"usb_device\"");
    const size_t end = info.out.find("\"mcu_file\"");
    // Returning the whole output makes a failed comparison show what the tool really printed.
    if (start == std::string::npos || end == std::string::npos) return info.out;
    // The cut begins at the key "usb_device" and stops just before "mcu_file", so it relies on the
    // order in which the keys are printed and keeps the comma after the MCU version.
    return info.out.substr(start, end - start);
  }
  static std::string Versions(const std::string& usb, const std::string& mcu) {
    return "\"usb_device\":\"" + usb + "\",\"usb_file\":\"" + usb + "\",\"mcu_device\":\"" + mcu +
           "\",";
  }
};

// --- Two programs on one device ---------------------------------------------------------

TEST_F(BurnboxMisuse, TwoUpdatesTogetherEndWithOneRefusedAndTheDeviceHoldingOneImage) {
  // The two image sets differ in both versions, so a device that got one part from each would show
  // up in the version check.
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string b = MakeImages("b", "1.0.4.0", "01.07");
  const std::string trace = (dir / "trace").string();
  CliProcess first(Cli(a, {"--trace", trace, "update"}), "", trace);
  // Waiting for the flash write makes sure that the first program already has the device. Without
  // it either process could win the lock and the expectations below would depend on timing.
  ASSERT_TRUE(first.ReadTraceUntil(kFlashWriteMarker)) << first.err;  // the first writes the flash

  const Finished second = Run(b, {"--json", "update"});
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(second.out)) << second.out;
  EXPECT_NE(second.out.find("in use by burnbox-cli (process "), std::string::npos) << second.out;
  // A refused run must not contain a word of success anywhere in its document.
  EXPECT_EQ(second.out.find("passed"), std::string::npos);

  // Finish waits for the end of the first program. The checks after it start further runs on the
  // same state folder, which would be refused while the update still ran.
  EXPECT_EQ(CliProcess::ExitStatus(first.Finish()), 0) << first.err;
  // The device holds the first program's images, whole: dump equals image a but for the
  // device's own USB string record.
  EXPECT_EQ(DeviceVersions(a), Versions("1.0.3.0", "01.06"));
  const fs::path dump = dir / "dump.bin";
  ASSERT_EQ(Run(a, {"dump", dump.string()}).status, 0);
  std::string image = ReadText(fs::path(a) / "firmware.hex");
  const std::string dumped = ReadText(dump);
  // The sizes have to agree before the replacement below, since it uses one offset for both
  // contents.
  ASSERT_EQ(dumped.size(), image.size());
  // The 26 bytes at 0x520180 are copied from the dump into the expected image, which takes them
  // out of the comparison; every other byte still has to match.
  image.replace(0x520180, 26, dumped.substr(0x520180, 26));
  // EXPECT_TRUE keeps a mismatch from printing both contents, which are megabytes long, as
  // EXPECT_EQ would.
  EXPECT_TRUE(dumped == image);
}

TEST_F(BurnboxMisuse, AReadOnlyRunBesideAnUpdateIsRefusedAndNeverWritesTheState) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace").string();
  {
    // The inner block limits the life of the process object to the part where the update runs; the
    // checks after it need the device free.
    CliProcess update(Cli(a, {"--trace", trace, "update"}), "", trace);
    ASSERT_TRUE(update.ReadTraceUntil(kFlashWriteMarker));
    // These commands only read, and still each one is refused: a reader beside a writer could see
    // a half-written state.
    for (const std::vector<std::string>& command : {std::vector<std::string>{"info"},
                                                    {"dump", (dir / "d.bin").string()},
                                                    {"reg", "read", "0"}}) {
      const Finished beside = Run(a, command);
      EXPECT_EQ(beside.status, 1) << command[0];
      EXPECT_NE(beside.err.find("in use by burnbox-cli (process "), std::string::npos)
          << beside.err;
    }
    EXPECT_EQ(CliProcess::ExitStatus(update.Finish()), 0);
  }
  // Afterwards, reading leaves every state file as it is (not even rewritten).
  struct stat before {};
  ASSERT_EQ(::stat((dir / "sim" / "flash.bin").c_str(), &before), 0);
  ASSERT_EQ(Run(a, {"info"}).status, 0);
  ASSERT_EQ(Run(a, {"dump", (dir / "d.bin").string()}).status, 0);
  struct stat after {};
  ASSERT_EQ(::stat((dir / "sim" / "flash.bin").c_str(), &after), 0);
  // The inode number would change if a new file were renamed over the old one, and the
  // modification time if the file were written in place, so the two checks cover both ways of
  // saving.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(DeviceVersions(a), Versions("1.0.3.0", "01.06"));
}

TEST_F(BurnboxMisuse, WaitWaitsForTheOtherProgram) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  // No run has used the state folder yet, so the test creates it before locking it.
  fs::create_directories(sim);
  platform::DeviceLock held;
  std::string error;
  // The lock is held by the test process itself. That is why the refusal below must carry the
  // test's own process number and say "another program" instead of burnbox-cli.
  ASSERT_EQ(held.LockStateFolder(sim, {}, error), platform::DeviceLockStatus::kHeld) << error;

  const Finished refused = Run(a, {"info"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(
      refused.err.find("in use by another program (process " + std::to_string(::getpid()) + ")"),
      std::string::npos)
      << refused.err;

  // With --wait the run goes on once the lock is free; it cannot have printed before.
  CliProcess waiting(Cli(a, {"--wait", "info"}));
  // The child may come to the lock before or after this release. Both orders have to end in
  // success, so the test needs no delay.
  held.Release();
  const int raw = waiting.Finish();
  EXPECT_EQ(CliProcess::ExitStatus(raw), 0) << waiting.err;
  EXPECT_NE(waiting.out.find("USB firmware: device 1.0.2.5"), std::string::npos) << waiting.out;
}

// --- Signals -------------------------------------------------------------------------------

TEST_F(BurnboxMisuse, TheFirstSignalDuringTheFlashWriteIsAnsweredAndThePassFinishes) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace").string();
  CliProcess update(Cli(a, {"--json", "--trace", trace, "update"}), "", trace);
  ASSERT_TRUE(update.ReadTraceUntil(kFlashWriteMarker));
  // The signal goes out only after the trace has shown a flash report, so it lands inside the
  // write and not in the preparation before it.
  update.Signal(SIGINT);
  ASSERT_TRUE(update.WaitForError("the update cannot be stopped safely; it ends in about "))
      << update.err;
  const int raw = update.Finish();
  // The process exits by itself with status 1 instead of dying from the signal: the run counts as
  // interrupted although the device ends up complete, as the version check below confirms.
  EXPECT_EQ(CliProcess::ExitStatus(raw), 1) << update.err;
  EXPECT_TRUE(IsOneJsonDocument(update.out)) << update.out;
  EXPECT_NE(update.out.find("\"result\":\"interrupted\""), std::string::npos) << update.out;
  EXPECT_EQ(DeviceVersions(a), Versions("1.0.3.0", "01.06"));
}

TEST_F(BurnboxMisuse, ASignalDuringTheMcuWriteFinishesTheMcuAndSkipsTheUsbUpdate) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace").string();
  CliProcess update(Cli(a, {"--trace", trace, "update"}), "", trace);
  // The MCU is written before the USB firmware, so a stop at this marker leaves the USB part still
  // to come.
  ASSERT_TRUE(update.ReadTraceUntil(kMcuProgramMarker));
  update.Signal(SIGTERM);
  ASSERT_TRUE(update.WaitForError("cannot be stopped safely")) << update.err;
  EXPECT_EQ(CliProcess::ExitStatus(update.Finish()), 1);
  EXPECT_NE(update.err.find("the MCU was updated, the USB firmware was not written"),
            std::string::npos)
      << update.err;
  // The outcome is mixed, with the new MCU version beside the old USB version, and Versions cannot
  // express that. The two fields are searched for one by one.
  const std::string versions = DeviceVersions(a);
  EXPECT_NE(versions.find("\"usb_device\":\"1.0.2.5\""), std::string::npos) << versions;
  EXPECT_NE(versions.find("\"mcu_device\":\"01.06\""), std::string::npos) << versions;
}

TEST_F(BurnboxMisuse, ASecondSignalStopsAtOnceAndLeavesTheHalfWrittenDevice) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace").string();
  CliProcess update(Cli(a, {"--trace", trace, "update"}), "", trace);
  // The third report is on its way: the first two have been written to the device.
  ASSERT_TRUE(update.ReadTraceUntil(kFlashWriteMarker, 3));
  update.Signal(SIGINT);
  // The second signal must wait for the answer to the first. Two pending signals of the same
  // number can merge into one, and the program would then see a single SIGINT.
  ASSERT_TRUE(update.WaitForError("cannot be stopped safely"));
  update.Signal(SIGINT);
  ASSERT_TRUE(update.WaitForError("the device may need the update again")) << update.err;
  const int raw = update.Finish();
  // WTERMSIG has a meaning only if the process was ended by a signal, so this has to be an ASSERT
  // and come first. The raw wait status is kept for that reason.
  ASSERT_TRUE(WIFSIGNALED(raw));
  EXPECT_EQ(WTERMSIG(raw), SIGINT);
  // The MCU update had completed; the flash was being rewritten: its old firmware is gone.
  const std::string versions = DeviceVersions(a);
  EXPECT_NE(versions.find("\"mcu_device\":\"01.06\""), std::string::npos) << versions;
  // Neither the old version nor the new one may be reported, which shows that the flash was left
  // between the two.
  EXPECT_EQ(versions.find("\"usb_device\":\"1.0.2.5\""), std::string::npos) << versions;
  EXPECT_EQ(versions.find("\"usb_device\":\"1.0.3.0\""), std::string::npos) << versions;
}

TEST_F(BurnboxMisuse, AKilledUpdateLeavesTheStateTheDeviceHad) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace").string();
  CliProcess update(Cli(a, {"--trace", trace, "update"}), "", trace);
  ASSERT_TRUE(update.ReadTraceUntil(kFlashWriteMarker));  // the MCU update has completed
  // SIGKILL cannot be caught, so the program gets no chance to save or to tidy up. What is found
  // afterwards is what it had already stored by then.
  update.Signal(SIGKILL);
  update.Finish();
  // Besides reading the versions, this is the next run on the folder, and the search for leftover
  // files below depends on it having taken place.
  const std::string versions = DeviceVersions(a);
  EXPECT_NE(versions.find("\"mcu_device\":\"01.06\""), std::string::npos) << versions;
  // No temporary file of the state is left behind once the next run has had the folder.
  for (const auto& entry : fs::directory_iterator(sim)) {
    const std::string name = entry.path().filename().string();
    // A leading dot marks a temporary file here, with the lock as the one exception: ".lock" and
    // "flash.bin" pass, while a name like ".flash.bin.x" would fail.
    EXPECT_TRUE(name == ".lock" || name[0] != '.') << name;
  }
}

TEST_F(BurnboxMisuse, ASignalOutsideAWriteEndsTheRunWithItsJsonDocument) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace").string();
  const fs::path backup = dir / "backup.bin";
  // The temporary stream is closed at the end of the statement, so the text is in the file before
  // the dump starts.
  std::ofstream(backup) << "earlier backup";
  CliProcess dump(Cli(a, {"--json", "--trace", trace, "dump", backup.string()}), "", trace);
  // The dump must have begun to read the flash, or the signal could arrive before there is a new
  // file that might be left behind.
  ASSERT_TRUE(dump.ReadTraceUntil(kFlashReadMarker));
  dump.Signal(SIGHUP);
  const int raw = dump.Finish();
  ASSERT_TRUE(WIFSIGNALED(raw));
  EXPECT_EQ(WTERMSIG(raw), SIGHUP);
  // The process dies from the signal, yet its document has to be complete, so it must be written
  // before the signal is allowed to end the process.
  EXPECT_TRUE(IsOneJsonDocument(dump.out)) << dump.out;
  EXPECT_NE(dump.out.find("interrupted by SIGHUP"), std::string::npos);
  // The earlier file may be replaced only by a finished dump, so an interrupted one leaves its
  // content untouched.
  EXPECT_EQ(ReadText(backup), "earlier backup");
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().find(".backup.bin."), std::string::npos);
  }
}

// --- One JSON document, valid text ------------------------------------------------------

TEST_F(BurnboxMisuse, UsageErrorsPrintOneJsonDocument) {
  // The command lines are spelled out in full, without Cli, because the faults lie in the options
  // themselves: an unknown option, a missing value, a bad profile or fault name, a missing
  // command. The last case puts --json after the bad option, so the output format must not depend
  // on how far parsing got.
  const std::vector<std::vector<std::string>> cases = {
      {BURNBOX_CLI, "--json", "--bogus", "info"},
      {BURNBOX_CLI, "--json", "info", "--dir"},
      {BURNBOX_CLI, "--json", "--simulate=nonsense", "info"},
      {BURNBOX_CLI, "--json", "frobnicate"},
      {BURNBOX_CLI, "--json"},
      {BURNBOX_CLI, "--json", "--simulate", "--sim-fault", "explode@3", "info"},
      {BURNBOX_CLI, "--bogus", "--json", "info"},
  };
  for (const std::vector<std::string>& argv : cases) {
    const Finished run = RunToEnd(argv);
    // 64 is EX_USAGE of sysexits.h, which separates a wrong command line from a run that failed
    // with 1.
    EXPECT_EQ(run.status, 64) << argv.back();
    EXPECT_TRUE(IsOneJsonDocument(run.out)) << argv.back() << ": " << run.out;
    EXPECT_NE(run.out.find("\"error\":\""), std::string::npos) << run.out;
    // The check before this one finds the field; this one makes sure that its message is not
    // empty.
    EXPECT_EQ(run.out.find("\"error\":\"\""), std::string::npos) << run.out;
  }
  const Finished help = RunToEnd({BURNBOX_CLI, "--json", "update", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(IsOneJsonDocument(help.out)) << help.out;
}

TEST_F(BurnboxMisuse, TextFromImagesIsValidJsonAndHasNoControlCharactersOnATerminal) {
  // The version holds a byte that is not valid UTF-8 (0xff), an escape sequence that clears a
  // terminal, and a bell.
  const std::string a = MakeImages("a", "1.0\xff\x1b[2J\x07", "01.06");
  const Finished json = Run(a, {"--json", "info"});
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(IsOneJsonDocument(json.out)) << json.out;
  EXPECT_NE(json.out.find("\"usb_file\":\"1.0\xEF\xBF\xBD\\u001b[2J\\u0007\""), std::string::npos)
      << json.out;
  const Finished text = Run(a, {"info"});
  EXPECT_EQ(text.status, 0);
  EXPECT_TRUE(cli_test::HasNoControlCharacters(text.out)) << text.out;
  // Plain text replaces the invalid byte in the same way but turns each control character into a
  // question mark: ESC [2J BEL is shown as ?[2J?, which a terminal prints without acting on it.
  EXPECT_NE(text.out.find("file 1.0\xEF\xBF\xBD?[2J?"), std::string::npos) << text.out;
  // A version field cannot start a line of its own that looks like the tool's.
  const std::string b = MakeImages("b", "1.0\nUSB: 9.9\t", "01.06");
  const Finished line = Run(b, {"info"});
  EXPECT_EQ(line.status, 0);
  // The newline and the tab each become one question mark, so the text stays on the line of the
  // file version.
  EXPECT_NE(line.out.find("file 1.0?USB: 9.9? ("), std::string::npos) << line.out;
}

// A pin's direction cannot be read back from the bridge: the tool says it sent it, and no more.
TEST_F(BurnboxMisuse, AGpioDirectionIsReportedAsSentNotAsHeld) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const Finished set = Run(a, {"gpio", "set", "1", "out"});
  EXPECT_EQ(set.status, 0);
  EXPECT_EQ(set.out,
            "GPIO_1 direction out sent (the bridge does not report a pin's direction, so it is "
            "not read back)\n");
  EXPECT_NE(Run(a, {"--json", "gpio", "set", "1", "in"}).out.find("\"read_back\":false"),
            std::string::npos);
}

// --- Exit statuses ------------------------------------------------------------------------

TEST_F(BurnboxMisuse, ExitStatusesTellFailures) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  // No device at IIC address 0x50: a failure with the bridge's status shown.
  const Finished iic = Run(a, {"--json", "iic", "read", "50", "00"});
  EXPECT_EQ(iic.status, 1) << iic.out;
  EXPECT_NE(iic.out.find("return code"), std::string::npos) << iic.out;
  EXPECT_NE(iic.out.find("\"return_code\":"), std::string::npos) << iic.out;
  // Together with the check above this means that a code is given and is not zero. The comma in
  // the pattern keeps a longer value from matching.
  EXPECT_EQ(iic.out.find("\"return_code\":0,"), std::string::npos) << iic.out;

  // A state "folder" that is a file: nothing runs.
  std::ofstream(dir / "file") << "x";
  // Cli always passes the fixture's own state folder, so this command line is built by hand.
  const Finished file_dir = RunToEnd({BURNBOX_CLI, "--json", "--simulate", "--sim-dir",
                                      (dir / "file").string(), "--dir", a, "update"});
  EXPECT_EQ(file_dir.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(file_dir.out)) << file_dir.out;
  EXPECT_EQ(file_dir.out.find("passed"), std::string::npos) << file_dir.out;
  EXPECT_NE(file_dir.out.find("not a folder"), std::string::npos) << file_dir.out;
  EXPECT_EQ(ReadText(dir / "file"), "x");

  // Output that cannot be written.
  EXPECT_EQ(RunToEnd(Cli(a, {"info"}), "/dev/full").status, 1);
  EXPECT_EQ(RunToEnd(Cli(a, {"--json", "info"}), "/dev/full").status, 1);
  EXPECT_EQ(Run(a, {"--trace", "/dev/full", "info"}).status, 1);
  // ... and the document says so (the fixture checks that it agrees with the exit status).
  const Finished trace_full = Run(a, {"--json", "--trace", "/dev/full", "info"});
  EXPECT_EQ(trace_full.status, 1);
  EXPECT_NE(trace_full.out.find("\"error\":\"the trace or recording file could not be written"),
            std::string::npos)
      << trace_full.out;

  // A failed update says why, never with an empty message.
  const Finished failed = Run(a, {"--json", "--sim-fault", "disconnect@900", "update"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_TRUE(IsOneJsonDocument(failed.out)) << failed.out;
  EXPECT_EQ(failed.out.find("\"error\":\"\""), std::string::npos) << failed.out;
  EXPECT_NE(failed.out.find("\"error\":\""), std::string::npos) << failed.out;
}

TEST_F(BurnboxMisuse, AnUpdateIntoAClosedPipeFinishesOnTheDeviceAndFails) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace.txt").string();
  ASSERT_EQ(Run(a, {"--yes", "--trace", trace, "update"}).status, 0);
  // The reference trace is read now because the second run writes to the same path.
  const std::string whole = ReadText(trace);

  // The same update on a new device, standard output a pipe nobody reads (`... | head -c1`).
  fs::remove_all(sim);
  const cli_test::ClosedPipe pipe;
  const Finished cut = RunToEnd(Cli(a, {"--yes", "--trace", trace, "update"}), pipe.Path());
  // Exit status 1 also shows that the failed write was handled as an error: a process killed by
  // SIGPIPE would have stopped in the middle of the update.
  EXPECT_EQ(cut.status, 1) << "raw status " << cut.raw;
  EXPECT_NE(cut.err.find("standard output could not be written"), std::string::npos) << cut.err;
  const std::string made = ReadText(trace);
  // The trace has one line for each exchange, so equal line counts mean that the cut-off run made
  // as many exchanges as the undisturbed one.
  EXPECT_EQ(std::count(made.begin(), made.end(), '\n'),
            std::count(whole.begin(), whole.end(), '\n'))
      << "every exchange of the update, the closing lighting included, was made";
  EXPECT_EQ(DeviceVersions(a), Versions("1.0.3.0", "01.06"));
}

// --- Dump and trace files -----------------------------------------------------------------

TEST_F(BurnboxMisuse, AFailedDumpKeepsTheEarlierBackup) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const fs::path backup = dir / "backup.bin";
  std::ofstream(backup) << "earlier backup";
  // A refusal at exchange 200 comes after the dump has begun, so the new file already exists when
  // the run fails.
  const Finished dump = Run(a, {"--sim-fault", "refuse@200", "dump", backup.string()});
  EXPECT_EQ(dump.status, 1);
  EXPECT_NE(dump.err.find("left as it was"), std::string::npos) << dump.err;
  EXPECT_NE(dump.err.find(backup.string() + " was left as it was. The device refused"),
            std::string::npos)
      << dump.err;
  EXPECT_EQ(ReadText(backup), "earlier backup");
  // A dump that reads back wrong: no word of the new file, which is gone, only of the user's.
  const Finished garbled =
      Run(a, {"--json", "--sim-fault", "corrupt@200", "dump", backup.string()});
  EXPECT_EQ(garbled.status, 1);
  EXPECT_NE(garbled.out.find("The dump does not hold a reliable copy"), std::string::npos)
      << garbled.out;
  EXPECT_EQ(garbled.out.find(".backup.bin."), std::string::npos) << garbled.out;
  EXPECT_EQ(ReadText(backup), "earlier backup");
  size_t files = 0;
  // Counting all entries finds a leftover under any name, not just under the pattern searched for
  // above.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 3u) << "a, sim and the backup; no temporary file";

  ASSERT_EQ(Run(a, {"dump", backup.string()}).status, 0);
  // 0x800000 bytes are 8 MiB. After the two failed runs a good one does replace the earlier
  // backup.
  EXPECT_EQ(fs::file_size(backup), 0x800000u);
}

// A dump to a file name as long as a name can be works (its new file beside it is named
// shorter), and what a killed dump left beside its file is removed by the next dump to it,
// while a file another running dump holds is left alone.
TEST_F(BurnboxMisuse, DumpsToLongNamesWorkAndClearWhatAKilledDumpLeft) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  // 254 letters and the dot make 255 bytes, the usual limit for one name. A temporary name in the
  // style of .backup.bin.Ab12Cd adds 8 characters, which would make 263, so it cannot be built
  // from the full name.
  const fs::path longest = dir / (std::string(254, 'd') + ".");
  ASSERT_EQ(Run(a, {"dump", longest.string()}).status, 0);
  EXPECT_EQ(fs::file_size(longest), 0x800000u);

  const fs::path backup = dir / "backup.bin";
  const fs::path left = dir / ".backup.bin.Ab12Cd";  // a killed dump's
  const fs::path running = dir / ".backup.bin.Zz98Yy";
  std::ofstream(left) << "half a dump";
  std::ofstream(running) << "a dump that runs";
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The test plays the part of the other running dump. An flock lock belongs to the open file, so
  // it lasts until `held` is closed, and a descriptor opened for reading is enough to take it.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(Run(a, {"dump", backup.string()}).status, 0);
  // The two leftover names have the same pattern, so the lock is the only thing that tells an
  // abandoned file from one in use.
  EXPECT_FALSE(fs::exists(left)) << "left behind";
  EXPECT_TRUE(fs::exists(running)) << "another dump's file was taken away";
  ::close(held);
}

TEST_F(BurnboxMisuse, TheTraceNeverOverwritesAnImageTheStateOrTheLock) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string image = (fs::path(a) / "firmware.hex").string();
  const std::string before = ReadText(image);
  ASSERT_EQ(Run(a, {"info"}).status, 0);  // the state folder and its lock exist
  const std::string lock = sim + "/.lock";
  // The text which the run above left in the lock file is kept, to show later that the refused
  // runs did not change it.
  const std::string holder = ReadText(lock);
  // Each target is tried with both options, as either one opens a file for writing and could
  // destroy its content before the update begins.
  for (const std::string& target : {image, (fs::path(a) / "mcu.bin").string(), sim + "/flash.bin",
                                    lock, sim + "/audio-state-type0", sim + "/plugged"}) {
    for (const char* option : {"--trace", "--record"}) {
      const Finished run = Run(a, {option, target, "update"});
      EXPECT_EQ(run.status, 1) << option << " " << target;
      // The message has to name the option at fault, since the path alone does not show which one
      // was meant.
      EXPECT_NE(run.err.find(option), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(ReadText(image) == before);
  EXPECT_EQ(ReadText(lock), holder);
}

// --- State folder ---------------------------------------------------------------------------

TEST_F(BurnboxMisuse, AFifoInTheStateFolderIsAnErrorNotAHang) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  fs::create_directories(sim);
  for (const char* name : {"flash.bin", "mcu-application.bin"}) {
    // Opening a FIFO for reading normally blocks until a writer appears, and here none ever does.
    // The tool has to notice the file type instead of waiting.
    ASSERT_EQ(::mkfifo((dir / "sim" / name).c_str(), 0600), 0);
    const Finished info = Run(a, {"--json", "info"});
    EXPECT_EQ(info.status, 1) << name;
    EXPECT_TRUE(IsOneJsonDocument(info.out)) << info.out;
    EXPECT_NE(info.out.find("not a regular file"), std::string::npos) << info.out;
    // The FIFO is removed so that the next round meets only its own and the error belongs to the
    // file being tested.
    fs::remove(dir / "sim" / name);
  }
}

TEST_F(BurnboxMisuse, AProfileDescribesTheDeviceForOneRunOnly) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const Finished blank = Run(a, {"--simulate=blank-mcu", "info"});
  EXPECT_EQ(blank.status, 0);
  EXPECT_NE(blank.out.find("MCU firmware: device ff.ff"), std::string::npos) << blank.out;
  // Without the profile the same state folder gives the ordinary device with MCU version 01.02, so
  // the blank MCU of the run before was not saved.
  const Finished after = Run(a, {"info"});
  EXPECT_NE(after.out.find("MCU firmware: device 01.02"), std::string::npos) << after.out;

  // What a run with the profile writes is kept.
  ASSERT_EQ(Run(a, {"--simulate=blank-mcu", "--yes", "update"}).status, 0);
  EXPECT_EQ(DeviceVersions(a), Versions("1.0.3.0", "01.06"));
}

// --- Faults from the command line -----------------------------------------------------------

TEST_F(BurnboxMisuse, AnEngineeringCommandWhoseReportIsRefusedOrLostFailsWithItsCause) {
  struct Case {
    std::vector<std::string> command;
    std::string fault;
    std::string cause;  // in the error
  };
  // Exchanges count from 1. A register read is a command and then its answer, so refuse@1 hits the
  // command and refuse@2 the answer. For a write, exchange 1 is the write itself and the read-back
  // follows: with drop@1 the value 0BADBEEF never arrives and the read-back finds 00000000, while
  // refuse@2 lets the write pass and breaks the reading back.
  const std::vector<Case> cases = {
      {{"reg", "write", "03FF0004", "0BADBEEF"}, "refuse@1", "refused by the device"},
      {{"reg", "write", "03FF0004", "0BADBEEF"}, "disconnect@1", "the device is gone"},
      {{"reg", "write", "03FF0004", "0BADBEEF"}, "drop@1", "holds 00000000"},
      {{"reg", "write", "03FF0004", "0BADBEEF"}, "refuse@2", "reading it back failed"},
      {{"reg", "read", "03FF0004"}, "refuse@1", "refused by the device"},
      {{"reg", "read", "03FF0004"}, "refuse@2", "refused by the device"},
      {{"gpio", "write", "1", "1"}, "refuse@1", "refused by the device"},
      {{"gpio", "write", "1", "1"}, "drop@1", "GPIO_1 reads level 0"},
      {{"gpio", "set", "1", "out"}, "disconnect@1", "the device is gone"},
      {{"gpio", "set", "1", "out"}, "refuse@1", "refused by the device"},
      {{"gpio", "read", "1"}, "refuse@2", "refused by the device"},
      {{"iic", "write", "1a", "30", "5c"}, "refuse@1", "refused by the device"},
      {{"iic", "read", "1a", "a0"}, "refuse@2", "refused by the device"},
      {{"hdmi-info"}, "refuse@1", "refused by the device"},
  };
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  for (const Case& c : cases) {
    // The fault option has to stand before the words of the command.
    std::vector<std::string> arguments = {"--sim-fault", c.fault};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    std::string label = c.fault;
    for (const std::string& word : c.command) label += " " + word;
    const Finished text = Run(a, arguments);
    EXPECT_EQ(text.status, 1) << label << ": " << text.out;
    EXPECT_EQ(text.out, "") << label << ": nothing read is shown";
    EXPECT_NE(text.err.find(c.cause), std::string::npos) << label << ": " << text.err;
    // The same command runs again with --json in front, so both output forms are held to the same
    // rule.
    arguments.insert(arguments.begin(), "--json");
    const Finished json = Run(a, arguments);
    EXPECT_EQ(json.status, 1) << label;
    EXPECT_TRUE(IsOneJsonDocument(json.out)) << json.out;
    EXPECT_NE(json.out.find("\"error\":\""), std::string::npos) << label << ": " << json.out;
    // These keys would carry a reading, and a failed command must not print one that could be
    // taken for real.
    for (const char* reading : {"\"value\"", "\"level\"", "\"data\"", "\"hdmi_info\""})
      EXPECT_EQ(json.out.find(reading), std::string::npos) << label << ": " << json.out;
  }
}

TEST_F(BurnboxMisuse, SimFaultHitsTheExchangeCountedInTheTrace) {
  const std::string a = MakeImages("a", "1.0.3.0", "01.06");
  const std::string trace = (dir / "trace.txt").string();
  // The run without a fault supplies the trace and the value that the faulty runs are compared
  // with.
  const Finished clean = Run(a, {"--json", "--trace", trace, "reg", "read", "3ff0000"});
  ASSERT_EQ(clean.status, 0);
  const std::string clean_trace = ReadText(trace);
  ASSERT_EQ(std::count(clean_trace.begin(), clean_trace.end(), '\n'),
            2);  // the command, then the answer

  // Exchange 2, the answer, as the trace counts it: the read fails with it.
  ASSERT_EQ(Run(a, {"--trace", trace, "--sim-fault", "refuse@2", "reg", "read", "3ff0000"}).status,
            1);
  const std::string text = ReadText(trace);
  // If there were no newline, npos + 1 would wrap to 0 and the whole text would be taken, so
  // substr cannot throw.
  const std::string second_line = text.substr(text.find('\n') + 1);
  EXPECT_TRUE(second_line.starts_with("get-input id=02 len=")) << text;
  EXPECT_NE(second_line.find(" failed"), std::string::npos) << text;
  // Exchange 1 must be the same as in the clean run, which shows that the fault hit the second
  // exchange and nothing before it.
  EXPECT_EQ(text.substr(0, text.find('\n')), clean_trace.substr(0, clean_trace.find('\n')));

  const Finished corrupt = Run(a, {"--json", "--sim-fault", "corrupt@2", "reg", "read", "3ff0000"});
  EXPECT_NE(corrupt.out.find("\"value\":\""), std::string::npos) << corrupt.out;
  // A corrupted answer still counts as received, so a value is printed, but it differs from the
  // clean one. Comparing from the key onward leaves out the text before it.
  EXPECT_NE(corrupt.out.substr(corrupt.out.find("\"value\"")),
            clean.out.substr(clean.out.find("\"value\"")));

  // Faults that end a whole command.
  EXPECT_EQ(Run(a, {"--sim-fault", "disconnect@1", "--sim-fault", "drop@5", "update"}).status, 1);
  // Exchange numbers start at 1, so 0 is a usage error like the missing number in the next case.
  EXPECT_EQ(Run(a, {"--sim-fault", "drop@0", "info"}).status, 64);
  EXPECT_EQ(Run(a, {"--sim-fault", "drop", "info"}).status, 64);
  // RunToEnd is called directly because Cli would add --simulate, whose absence is the point here.
  EXPECT_EQ(RunToEnd({BURNBOX_CLI, "--sim-fault", "drop@3", "info"}).status, 64)
      << "needs --simulate";
}

}  // namespace
