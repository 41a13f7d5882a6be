// The window and the terminal tool on one simulated device: the window holds the device lock
// while it works, writes the device through as it changes, follows its cable, and ends a
// faulty or interrupted update as what it is.
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <fstream>

#include "burnbox_fixture.h"
#include "devsim/sim_plug_state.h"
#include "devsim/synthetic_images.h"
#include "platform/device_lock.h"

namespace burnbox_test {
namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;
  std::string output;  // standard output and error
};

// What the simulated device's folder holds: the USB version in the flash and the MCU's.
struct FolderState {
  std::string usb;
  std::string mcu;
  bool operator==(const FolderState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FolderState& state) {
  return out << "USB " << state.usb << ", MCU " << state.mcu;
}

class SharedDeviceTest : public BurnboxTest {
 protected:
  // A folder of images for the terminal tool.
  std::string CliImages(const std::string& name, const char* usb, int mcu_minor) {
    const fs::path folder = dir / name;
    fs::create_directories(folder);
    if (usb != nullptr) {
      devsim::SyntheticFlashOptions options;
      options.version = usb;
      EXPECT_TRUE(devsim::WriteImageFile((folder / "firmware.hex").string(),
                                         devsim::MakeSyntheticFlashImage(options)));
    }
    if (mcu_minor >= 0) {
      devsim::SyntheticMcuOptions options;
      options.major = 0x01;
      options.minor = static_cast<uint8_t>(mcu_minor);
      EXPECT_TRUE(devsim::WriteImageFile((folder / "mcu.bin").string(),
                                         devsim::MakeSyntheticMcuImage(options)));
    }
    return folder.string();
  }

  // Runs burnbox-cli on the window's simulated device, to its end.
  Finished RunCli(const std::string& cli_images, const std::string& arguments) {
    const std::string command = std::string(BURNBOX_CLI_PROGRAM) + " --simulate --sim-dir " +
                                sim.string() + " --dir " + cli_images + " --yes " + arguments +
                                " 2>&1";
    Finished finished;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    size_t n = 0;
    while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      finished.output.append(buffer, n);
    const int status = pipe != nullptr ? pclose(pipe) : -1;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
  }

  FolderState Folder() {
    devsim::SimMachine reloaded(kVid, kPid);
    std::string error;
    EXPECT_TRUE(devsim::SimStateDir(sim.string()).Load(reloaded, error)) << error;
    const std::vector<uint8_t> flash = reloaded.flash->Contents();
    const std::vector<uint8_t> app = reloaded.mcu->Application();
    char mcu[8];
    std::snprintf(mcu, sizeof mcu, "%02X.%02X", app[0x801], app[0x800]);
    return {std::string(reinterpret_cast<const char*>(&flash[0x4F0000]), 7), mcu};
  }

  // Runs `action` once, on the window's worker, at its `at`-th exchange with the device.
  void AtExchange(uint64_t at, std::function<void()> action) {
    auto count = std::make_shared<std::atomic<uint64_t>>(0);
    session->SetExchangeHook([count, at, action = std::move(action)] {
      if (++*count == at) action();
    });
  }

  void OpenWithImages(const char* usb, int mcu_minor) {
    if (usb != nullptr) WriteUsbImage(usb);
    if (mcu_minor >= 0) WriteMcuImage(0x01, static_cast<uint8_t>(mcu_minor));
    Open();
  }
};

const FolderState kUntouched{kDeviceUsbVersion, kDeviceMcuVersion};

// A terminal tool run while the window updates the device meets the window's lock: it is
// refused at once, says who holds the device, and changes nothing; the device ends holding
// what the window's passed update wrote.
TEST_F(SharedDeviceTest, ATerminalToolDuringAWindowUpdateIsRefusedAndChangesNothing) {
  struct Case {
    const char* name;
    std::string arguments;
  };
  OpenWithImages("1.0.3.0", 0x06);
  const std::string other = CliImages("other", "1.0.4.0", 0x07);
  const std::string dump = (dir / "dump.bin").string();
  const Case cases[] = {{"update", "update"}, {"dump", "dump " + dump}, {"info", "info"}};
  std::vector<Finished> beside;
  // Well inside the update: the MCU pass at 100, the USB write at 3000.
  auto count = std::make_shared<std::atomic<uint64_t>>(0);
  session->SetExchangeHook([&, count] {
    const uint64_t n = ++*count;
    if (n == 100) beside.push_back(RunCli(other, cases[0].arguments));
    if (n == 3000) {
      beside.push_back(RunCli(other, cases[1].arguments));
      beside.push_back(RunCli(other, cases[2].arguments));
    }
  });
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  session->SetExchangeHook(nullptr);
  ASSERT_EQ(beside.size(), 3u);
  for (size_t i = 0; i < beside.size(); ++i) {
    EXPECT_EQ(beside[i].status, 1) << cases[i].name << ": " << beside[i].output;
    EXPECT_NE(beside[i].output.find("in use by burnbox (process " + std::to_string(::getpid())),
              std::string::npos)
        << cases[i].name << ": " << beside[i].output;
  }
  EXPECT_FALSE(fs::exists(dump));
  EXPECT_EQ(Text(screen().message), kPassText);
  EXPECT_EQ(Folder(), (FolderState{"1.0.3.0", "01.06"}));
}

// Another program's update between the window's refresh and its Update: the window does not
// write what it read before over it. It reads the device again, and its next Update adds
// only its own image.
TEST_F(SharedDeviceTest, ATerminalUpdateBeforeAWindowUpdateIsNotRolledBack) {
  OpenWithImages("1.0.3.0", -1);  // the window offers the USB image only
  const Finished mcu_only = RunCli(CliImages("mcu", nullptr, 0x06), "update");
  ASSERT_EQ(mcu_only.status, 0) << mcu_only.output;
  EXPECT_EQ(Folder(), (FolderState{kDeviceUsbVersion, "01.06"}));

  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kNotStarted);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(60000)) << "the window reads it again";
  EXPECT_EQ(Text(screen().mcu_device), QStringLiteral("01.06"));
  EXPECT_TRUE(
      Text(screen().message).startsWith(QStringLiteral("Another program changed the device")))
      << Text(screen().message).toStdString();
  EXPECT_EQ(Folder(), (FolderState{kDeviceUsbVersion, "01.06"})) << "nothing was written";

  ASSERT_TRUE(Enabled(screen().update));
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(Folder(), (FolderState{"1.0.3.0", "01.06"}));
}

// The window meets a terminal tool's long hold: it says who holds the device, writes nothing,
// and works once the device is free.
TEST_F(SharedDeviceTest, AWindowUpdateWhileATerminalToolHoldsTheDeviceSaysSoAndWritesNothing) {
  OpenWithImages("1.0.3.0", 0x06);
  {
    platform::DeviceLock terminal_tool;
    std::string error;
    ASSERT_EQ(terminal_tool.LockStateFolder(sim.string(), {}, error, {0, "burnbox-cli", true}),
              platform::DeviceLockStatus::kHeld);
    EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kNotStarted);
    EXPECT_EQ(Text(screen().message).toStdString(),
              "The device is in use by burnbox-cli (process " + std::to_string(::getpid()) +
                  "). Try again when it has finished.");
    EXPECT_TRUE(Enabled(screen().update)) << "the user can try again";
    EXPECT_EQ(Folder(), kUntouched);
  }
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(Folder(), (FolderState{"1.0.3.0", "01.06"}));
}

// Whatever goes wrong on the wire during a window update, and a cable pulled in the middle of
// it, ends the update as a failed one: never the pass text.
TEST_F(SharedDeviceTest, FaultsAndAPulledCableDuringAWindowUpdateEndAsAFailure) {
  struct Case {
    const char* fault;  // --sim-fault KIND@N; null: the cable is pulled at `at`
    uint64_t at;
  };
  // Exchange 62 of the update sends an MCU frame, 3000 lies in the flash write.
  const Case cases[] = {
      {"refuse", 62},    {"refuse", 3000},   {"drop", 62},         {"drop", 3000}, {"corrupt", 62},
      {"corrupt", 3000}, {"disconnect", 62}, {"disconnect", 3000}, {nullptr, 62},  {nullptr, 3000},
  };
  for (const Case& c : cases) {
    const std::string name =
        std::string(c.fault != nullptr ? c.fault : "unplug") + "@" + std::to_string(c.at);
    SCOPED_TRACE(name);
    window.reset();
    session.reset();
    fs::remove_all(sim);
    fs::create_directories(sim);
    OpenWithImages("1.0.3.0", 0x06);
    if (c.fault != nullptr) {
      // Counted from the Update's first exchange, as --sim-fault counts from the first one.
      std::string error;
      const auto fault = devsim::ParseExchangeFault(name, error);
      ASSERT_TRUE(fault) << error;
      machine().faults->SetPlan({.at_exchange = {*fault}});
    } else {
      AtExchange(c.at, [this] {
        std::string error;
        EXPECT_TRUE(devsim::WriteSimPlugged(sim.string(), false, error)) << error;
      });
    }
    const firmware::UpdateOutcome outcome = ClickAndWaitForWorker(screen().update);
    EXPECT_TRUE(outcome == firmware::UpdateOutcome::kMcuFailed ||
                outcome == firmware::UpdateOutcome::kUsbFailed)
        << static_cast<int>(outcome);
    EXPECT_NE(Text(screen().message).toStdString(), kPassText.toStdString());
    EXPECT_FALSE(Text(screen().message).isEmpty()) << "the failure is told";
    session->SetExchangeHook(nullptr);
    Screenshot(QString::fromStdString("fault-" + name));
  }
}

// The simulated device keeps what the window wrote as it is written: a window killed after the
// MCU pass leaves a device whose MCU reads the new version.
TEST_F(SharedDeviceTest, TheFolderHoldsTheProgrammedMcuWhileTheWindowStillUpdates) {
  OpenWithImages("1.0.3.0", 0x06);
  std::optional<FolderState> during_usb_write;
  AtExchange(3000, [&] { during_usb_write = Folder(); });
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  session->SetExchangeHook(nullptr);
  ASSERT_TRUE(during_usb_write.has_value());
  EXPECT_EQ(during_usb_write->mcu, "01.06");
  // The copy of the device's USB string stays with the simulated device.
  EXPECT_TRUE(fs::exists(sim / "burnbox-state" / "usb-strings.txt"));
}

// A state that cannot be written is a device that failed: the update ends as a failure and
// says why, instead of a pass the folder does not hold.
TEST_F(SharedDeviceTest, AStateThatCannotBeWrittenFailsTheUpdate) {
  OpenWithImages("1.0.3.0", -1);
  AtExchange(500, [this] {  // while the flash is written
    fs::remove(sim / "flash.bin");
    fs::create_directories(sim / "flash.bin" / "in-the-way");
  });
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kUsbFailed);
  session->SetExchangeHook(nullptr);
  EXPECT_NE(Text(screen().message).toStdString(), kPassText.toStdString());
  EXPECT_FALSE(Text(screen().message).isEmpty());
}

// A signal during the MCU pass: the pass finishes, the USB pass does not start, the window says
// the update was interrupted and then ends; the device's folder tells the truth.
TEST_F(SharedDeviceTest, ASignalDuringTheMcuPassFinishesItAndEndsTheWindow) {
  OpenWithImages("1.0.3.0", 0x06);
  QSignalSpy closed(window.get(), &updater_ui::BurnboxWindow::Closed);
  std::atomic<bool> answered{false};
  AtExchange(60, [&] {
    QMetaObject::invokeMethod(
        window.get(),
        [&] {
          EXPECT_FALSE(window->StopForSignal("SIGTERM")) << "an update does not end at once";
          answered = true;
        },
        Qt::QueuedConnection);
    // The worker goes on only once the window has taken the signal.
    while (!answered) std::this_thread::yield();
  });
  const firmware::UpdateOutcome outcome = ClickAndWaitForWorker(screen().update);
  session->SetExchangeHook(nullptr);
  EXPECT_NE(outcome, firmware::UpdateOutcome::kPassed) << "the USB image was never written";
  EXPECT_TRUE(
      Text(screen().message).startsWith(QStringLiteral("The update was interrupted (SIGTERM)")))
      << Text(screen().message).toStdString();
  ASSERT_TRUE(closed.count() > 0 || closed.wait(60000)) << "the window ends";
  EXPECT_EQ(Folder(), (FolderState{kDeviceUsbVersion, "01.06"}));
}

TEST_F(SharedDeviceTest, ASignalWhileIdleEndsTheWindowAtOnce) {
  OpenWithImages("1.0.3.0", 0x06);
  QSignalSpy closed(window.get(), &updater_ui::BurnboxWindow::Closed);
  EXPECT_TRUE(window->StopForSignal("SIGHUP"));
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(Folder(), kUntouched);
}

// A signal while a box of the refresh is open (the mode notice at the start): the window ends
// and its worker is not left waiting for an answer.
TEST_F(SharedDeviceTest, ASignalWhileABoxIsOpenEndsTheWindow) {
  bool stopped = false;
  presenter.on_message = [&](const RecordingPresenter::Box&) {
    if (!std::exchange(stopped, true)) {
      EXPECT_TRUE(window->StopForSignal("SIGTERM"));
    }
  };
  Open("usb3", false, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, 60000)) << "the refresh showed no box";
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(core().context().worker.Running());
}

// The start-up notice waits for a person to read it; the device does not wait with it: the
// refresh goes on and gives the device back, so a terminal tool runs while the box is open.
TEST_F(SharedDeviceTest, TheDeviceIsFreeWhileTheStartNoticeIsRead) {
  const std::string images = CliImages("images", nullptr, -1);
  bool seen = false;
  bool refresh_ended = false;
  Finished cli;
  presenter.on_message = [&](const RecordingPresenter::Box&) {
    if (std::exchange(seen, true)) return;
    refresh_ended = QTest::qWaitFor([&] { return !core().context().worker.Running(); }, 60000);
    cli = RunCli(images, "info");
  };
  Open("usb3", false, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return seen; }, 60000)) << "the refresh showed no box";
  EXPECT_TRUE(refresh_ended) << "the refresh waited for the box to be closed";
  EXPECT_EQ(cli.status, 0) << cli.output;
}

// A failed update leaves the flash half-written, its version field erased: the window started
// again offers the update (never "up to date") and the update run again passes. A signal while
// the failure's box is read ends the window at once: nothing runs any more.
TEST_F(SharedDeviceTest, AfterAFailedUpdateTheWindowUpdatesAgain) {
  OpenWithImages("1.0.3.0", -1);
  std::string error;
  const auto fault = devsim::ParseExchangeFault("disconnect@1000", error);
  ASSERT_TRUE(fault) << error;
  machine().faults->SetPlan({.at_exchange = {*fault}});
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kUsbFailed);
  EXPECT_EQ(Folder().usb.find("1.0"), std::string::npos) << "the version field was erased";

  window.reset();
  session.reset();
  bool ended_at_once = false;
  presenter.on_message = [&](const RecordingPresenter::Box& box) {
    if (box.title != QStringLiteral("Error")) return;
    // The worker has ended and the window has taken its end: nothing runs any more.
    (void)QTest::qWaitFor([&] { return !core().busy(); }, 60000);
    ended_at_once = window->StopForSignal("SIGTERM");
  };
  Open();
  EXPECT_TRUE(Enabled(screen().update)) << Text(screen().message).toStdString();
  machine().faults->SetPlan({.at_exchange = {*fault}});
  ClickAndWaitForWorker(screen().update);
  EXPECT_TRUE(ended_at_once) << "a signal while the failure is read ends the window at once";

  window.reset();
  session.reset();
  presenter.on_message = nullptr;
  Open();
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(Folder().usb, "1.0.3.0");
}

}  // namespace
}  // namespace burnbox_test
