#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/json_check.h"

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
};

// Runs a command line through the shell and keeps its standard output.
RunResult RunShell(const std::string& command) {
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int raw = pclose(pipe);
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // A --json run's document agrees with how the run ended.
  if (command.find(" --json ") != std::string::npos) {
    EXPECT_EQ(cli_test::DocumentDisagreement(result.out, result.status), "") << command;
  }
  return result;
}

std::vector<char> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BurnboxCliTest : public cli_test::ScratchFolderTest {
 protected:
  BurnboxCliTest() : ScratchFolderTest("burnbox-cli-test-") {}
  void SetUp() override {
    ScratchFolderTest::SetUp();
    fs::create_directories(dir / "images");
  }

  RunResult Cli(const std::string& arguments) {
    return RunShell(CliLine(arguments) + " 2>/dev/null");
  }
  // The same, with standard error in the output (and standard output dropped).
  RunResult CliErrors(const std::string& arguments) {
    return RunShell(CliLine(arguments) + " 2>&1 >/dev/null");
  }
  std::string CliLine(const std::string& arguments) const {
    return "XDG_STATE_HOME=" + (dir / "state").string() + " " + std::string(BURNBOX_CLI) +
           " --simulate --sim-dir " + (dir / "sim").string() + " --dir " +
           (dir / "images").string() + " " + arguments;
  }
  void MakeImages(const std::string& options = "") {
    ASSERT_EQ(RunShell(std::string(MAKE_SIM_IMAGES) + " " + (dir / "images").string() + " " +
                       options + " >/dev/null")
                  .status,
              0);
  }
};

TEST_F(BurnboxCliTest, UpdateThenDumpEqualsTheImageButForTheDeviceString) {
  MakeImages();
  const RunResult update = Cli("update");
  ASSERT_EQ(update.status, 0) << update.out;
  EXPECT_NE(update.out.find("USB firmware: device 1.0.3.0"), std::string::npos) << update.out;
  EXPECT_NE(update.out.find("MCU firmware: device 01.06"), std::string::npos) << update.out;

  const fs::path dump = dir / "dump.bin";
  ASSERT_EQ(Cli("dump " + dump.string()).status, 0);
  std::vector<char> image = ReadFile(dir / "images" / "firmware.hex");
  const std::vector<char> dumped = ReadFile(dump);
  ASSERT_EQ(dumped.size(), image.size());
  // The device keeps its own USB string record at 0x520180 (26 bytes).
  std::copy(dumped.begin() + 0x520180, dumped.begin() + 0x520180 + 26, image.begin() + 0x520180);
  EXPECT_TRUE(dumped == image);

  // A second run sees what the first one wrote: nothing newer to write.
  MakeImages("--usb-version 1.0.2.0 --mcu-version 01.00");
  EXPECT_EQ(Cli("update").status, 2);
}

TEST_F(BurnboxCliTest, JsonPrintsOneDocumentAndExitStatusesTellTheOutcome) {
  MakeImages();
  const RunResult info = Cli("--json info");
  EXPECT_EQ(info.status, 0);
  ASSERT_FALSE(info.out.empty());
  EXPECT_EQ(info.out.front(), '{');
  EXPECT_EQ(info.out.find('\n'), info.out.size() - 1) << "one line, one document";
  EXPECT_NE(info.out.find("\"port\":\"superspeed\""), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("\"usb_file\":\"1.0.3.0\""), std::string::npos) << info.out;

  EXPECT_EQ(Cli("--simulate=unplugged info").status, 3);
  EXPECT_EQ(Cli("--simulate=usb2 update").status, 1);
  EXPECT_EQ(Cli("--simulate=working update").status, 1);
  EXPECT_EQ(Cli("--simulate=nonsense info").status, 64);
  EXPECT_EQ(Cli("update --area bogus").status, 64);
  EXPECT_EQ(Cli("frobnicate").status, 64);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Images and settings the update cannot use end in a failure that names them, never in
// "nothing to do"; white space around a key is told once.
TEST_F(BurnboxCliTest, ProblemsWithTheFilesAreFailuresThatNameThem) {
  MakeImages();
  std::ofstream(dir / "images" / "firmware.hex", std::ios::trunc).flush();  // empty
  const RunResult empty = CliErrors("update");
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.out.find("The firmware image firmware.hex is empty."), std::string::npos)
      << empty.out;

  MakeImages();
  fs::create_directory(dir / "images" / "setting.cfg");
  const RunResult folder = CliErrors("update");
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.out.find("setting.cfg is not a regular file, so the update is not offered "
                            "until it is removed (" +
                            (dir / "images" / "setting.cfg").string() + ")."),
            std::string::npos)
      << folder.out;
  fs::remove(dir / "images" / "setting.cfg");

  std::ofstream(dir / "images" / "setting.cfg") << "USB_VID= 0x1234\r\n";
  const std::string warning = "the value of USB_VID has white space around it";
  EXPECT_EQ(Count(CliErrors("info").out, warning), 1u);
  EXPECT_EQ(Count(CliErrors("--verbose info").out, warning), 1u);
}

// The messages setting.cfg words are shown in its words, read when they are shown: the
// update's result on the message line and the port message in its box.
TEST_F(BurnboxCliTest, SettingCfgWordsTheMessagesOfItsTable) {
  MakeImages();
  std::ofstream(dir / "images" / "setting.cfg")
      << "msg_update_pass=All written\nmsg_usb_port_2=Use a blue port\n";
  const RunResult update = Cli("update");
  ASSERT_EQ(update.status, 0) << update.out;
  EXPECT_NE(update.out.find("All written"), std::string::npos) << update.out;
  EXPECT_EQ(update.out.find("The entire flash has been updated"), std::string::npos) << update.out;

  const RunResult usb2 = Cli("--simulate=usb2 update");
  EXPECT_EQ(usb2.status, 1);
  EXPECT_NE(usb2.out.find("burnbox: Use a blue port"), std::string::npos) << usb2.out;
}

TEST_F(BurnboxCliTest, EngineeringCommandsAndTrace) {
  const fs::path trace = dir / "trace.txt";
  const RunResult write = Cli("--trace " + trace.string() + " reg write 3ff0000 80000001");
  EXPECT_EQ(write.status, 0);
  const std::vector<char> lines = ReadFile(trace);
  const std::string text(lines.begin(), lines.end());
  EXPECT_NE(text.find("set-output id=02 len=32 ok 02 0a 00 00 00 ff 03 01 00 00 80"),
            std::string::npos)
      << text;
  const RunResult iic = Cli("iic read 1a a0");
  EXPECT_EQ(iic.status, 0);
  EXPECT_NE(iic.out.find("return code 00, data 01"), std::string::npos) << iic.out;
  EXPECT_EQ(Cli("gpio read 0").out, "0\n");
  EXPECT_EQ(Cli("hdmi-info").status, 0);
  EXPECT_NE(Cli("flash-id").out.find("MX_25L6445E"), std::string::npos);
  EXPECT_EQ(Cli("reg read zz").status, 64);
  const RunResult info = Cli("info");
  EXPECT_NE(info.out.find("MCU registers: 0xA0 = 0x01, 0xA1 = 0x02"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("HDMI Info: 00 1f a0"), std::string::npos) << info.out;
  EXPECT_EQ(RunShell(std::string(BURNBOX_CLI) + " --trace x info 2>/dev/null").status, 64)
      << "--trace needs --simulate";
}

TEST_F(BurnboxCliTest, UnplugHidesTheDeviceAndPlugBringsItBackWithWhatWasWritten) {
  MakeImages();
  ASSERT_EQ(Cli("unplug").status, 0);
  const RunResult gone = Cli("--json info");
  EXPECT_EQ(gone.status, 3) << gone.out;
  EXPECT_NE(gone.out.find("\"port\":\"not-found\""), std::string::npos) << gone.out;
  EXPECT_EQ(Cli("update").status, 3);
  EXPECT_EQ(Cli("reg read 3ff0000").status, 3);
  // Unplugging twice is no mistake; neither is plugging in what is plugged in.
  EXPECT_EQ(Cli("unplug").status, 0);

  EXPECT_EQ(Cli("plug").out, "The simulated device is plugged in.\n");
  ASSERT_EQ(Cli("update").status, 0);
  ASSERT_EQ(Cli("unplug").status, 0);
  ASSERT_EQ(Cli("plug").status, 0);
  const RunResult back = Cli("info");
  EXPECT_EQ(back.status, 0);
  EXPECT_NE(back.out.find("USB firmware: device 1.0.3.0"), std::string::npos) << back.out;
  EXPECT_NE(back.out.find("MCU firmware: device 01.06"), std::string::npos) << back.out;

  EXPECT_EQ(Cli("--json plug").out,
            "{\"command\":\"plug\",\"plugged\":true,\"messages\":[],\"exit_status\":0}\n");
  EXPECT_EQ(RunShell(std::string(BURNBOX_CLI) + " unplug 2>/dev/null").status, 64)
      << "needs --simulate";
  EXPECT_EQ(Cli("plug now").status, 64);
}

}  // namespace

namespace {

// burnbox-cli on a terminal of its own (a pseudo-terminal), so that it asks its questions.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& command_line) {
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", command_line.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0) Wait();
    if (master_ >= 0) ::close(master_);
  }
  // Reads what the program writes until `text` has come (true) or it ended or a minute passed.
  bool ReadUntil(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) return false;
      char buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  void Type(const std::string& text) {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  int Wait() {
    ReadUntil(std::string(1, '\0'));  // the rest of the output, to its end
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

// The downgrade question waits for a person; the device does not wait with it: another program
// works on the device meanwhile. After the answer the update goes on only when the device is
// still as it was when asked.
TEST_F(BurnboxCliTest, TheDeviceIsFreeWhileTheDowngradeQuestionIsOpen) {
  MakeImages("--usb-version 1.0.0.1");
  fs::remove(dir / "images" / "mcu.bin");
  std::ofstream(dir / "images" / "setting.cfg") << "FW_Overwrite=1\n";
  const std::string question = "Proceed? [y/N]";
  {
    TerminalRun asking(CliLine("update"));
    ASSERT_TRUE(asking.ReadUntil(question)) << asking.output();
    EXPECT_EQ(Cli("info").status, 0) << "the device is held while the question is open";
    asking.Type("y\n");
    EXPECT_EQ(asking.Wait(), 0) << asking.output();
  }
  // Images in their own folder, USB alone, under the policy `settings` gives.
  const auto images = [this](const std::string& name, const std::string& version,
                             const std::string& settings) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    EXPECT_EQ(RunShell(std::string(MAKE_SIM_IMAGES) + " " + folder.string() + " --usb-version " +
                       version + " >/dev/null")
                  .status,
              0);
    fs::remove(folder / "mcu.bin");
    std::ofstream(folder / "setting.cfg") << settings;
    return "XDG_STATE_HOME=" + (dir / "state").string() + " " + std::string(BURNBOX_CLI) +
           " --simulate --sim-dir " + (dir / "sim").string() + " --dir " + folder.string();
  };
  const std::string older = images("older", "1.0.0.0", "FW_Overwrite=1\n");
  const std::string newer = images("newer", "1.0.9.0", "");
  {
    TerminalRun asking(older + " update");
    ASSERT_TRUE(asking.ReadUntil(question)) << asking.output();
    // Another program updates the device while the question is open: the answer was about
    // another device.
    const RunResult other = RunShell(newer + " --yes update >/dev/null 2>&1");
    EXPECT_EQ(other.status, 0);
    asking.Type("y\n");
    EXPECT_EQ(asking.Wait(), 1) << asking.output();
    EXPECT_NE(asking.output().find("changed while the question was open"), std::string::npos)
        << asking.output();
  }
  const RunResult info = Cli("--json info");
  EXPECT_NE(info.out.find("\"usb_device\":\"1.0.9.0\""), std::string::npos)
      << "the older image was not written over the other program's update\n"
      << info.out;
}

}  // namespace
