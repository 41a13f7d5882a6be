// The update screen: what the refresh shows for each state of the device and the images, and
// the Update command with its progress, its warnings and its end.
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "burnbox_fixture.h"
#include "updater_ui/message_line.h"

namespace burnbox_test {
namespace {

namespace fs = std::filesystem;

const QString kTitle = QStringLiteral("burnbox");
const QString kNoDeviceTitle = QStringLiteral("burnbox (No device connected)");
const QString kUpToDate = QStringLiteral("The firmware are up-to-date already.");
const QString kDowngrade =
    QStringLiteral("The current firmware version is newer !\nClick OK to proceed.");
const QString kStandby = QStringLiteral("Don't run any preview software during updating firmware.");

using UpdateScreenTest = BurnboxTest;

TEST_F(UpdateScreenTest, NoDeviceShowsTheNoDeviceTitleEmptyFieldsAndNoUpdate) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  Open("unplugged");
  EXPECT_EQ(window->windowTitle(), kNoDeviceTitle);
  EXPECT_EQ(Text(screen().title), kNoDeviceTitle);
  for (QWidget* field :
       Controls{screen().usb_file, screen().usb_device, screen().mcu_device, screen().mcu_file,
                screen().message, screen().percentage, screen().activity}) {
    EXPECT_TRUE(Text(field).isEmpty()) << IdOf(field);
  }
  EXPECT_FALSE(Enabled(screen().update));
  EXPECT_TRUE(presenter.boxes.empty()) << "no device is not a message";
  Screenshot(QStringLiteral("no-device"));
}

TEST_F(UpdateScreenTest,
       BothImagesNewerUpdatesTheMcuThenTheUsbFirmwareWithProgressToThePassMessage) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  Open();
  EXPECT_EQ(presenter.Count(kStandby), 1) << "the mode check's standby note";
  EXPECT_EQ(Text(screen().title), kTitle);
  EXPECT_EQ(Text(screen().usb_device), QString::fromLatin1(kDeviceUsbVersion));
  EXPECT_EQ(Text(screen().usb_file), QStringLiteral("1.0.3.0"));
  EXPECT_EQ(Text(screen().mcu_device), QString::fromLatin1(kDeviceMcuVersion));
  EXPECT_EQ(Text(screen().mcu_file), QStringLiteral("01.06"));
  EXPECT_TRUE(Text(screen().message).isEmpty());
  ASSERT_TRUE(Enabled(screen().update));
  Screenshot(QStringLiteral("ready"));

  // Watch the window as a person would: which activity shows, and one picture while it runs.
  QStringList activities;
  bool percentage_seen = false;
  bool updating_saved = false;
  bool mcu_new_when_usb_began = false;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const QString activity = Text(screen().activity);
    if (!activity.isEmpty() && (activities.isEmpty() || activities.back() != activity)) {
      if (activity.startsWith(QStringLiteral("USB")) &&
          !activities.join(QString()).contains(QStringLiteral("USB"))) {
        mcu_new_when_usb_began = machine().mcu->Application()[0x800] == 0x06;
      }
      activities << activity;
    }
    if (!Text(screen().percentage).isEmpty()) {
      percentage_seen = true;
      EXPECT_FALSE(Enabled(screen().update));
      EXPECT_FALSE(Enabled(screen().close)) << "the close button is disabled while the update runs";
      if (!updating_saved && activity.startsWith(QStringLiteral("USB"))) {
        Screenshot(QStringLiteral("updating"));
        updating_saved = true;
      }
    }
  });
  // The simulated update may run faster than a frame on a fast machine, and coalesced frames
  // show only the latest text: hold the worker once in the middle of the USB write (the flash
  // has been erased and written a while) until the window has shown that write, so that what a
  // person would see does not depend on the speed of the machine.
  std::mutex hold_mutex;
  std::condition_variable hold_released;
  bool usb_write_shown = false;
  int writes_after_erase = 0;
  const uint32_t erased_before = machine().flash->SectorsErased();
  machine().trace->SetAfterExchange([&] {
    if (machine().flash->SectorsErased() == erased_before || ++writes_after_erase != 64) return;
    std::unique_lock lock(hold_mutex);
    hold_released.wait_for(lock, std::chrono::seconds(10), [&] { return usb_write_shown; });
  });
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!updating_saved) return;
    std::lock_guard lock(hold_mutex);
    usb_write_shown = true;
    hold_released.notify_all();
  });
  watch.start();
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  watch.stop();
  machine().trace->SetAfterExchange(nullptr);

  EXPECT_TRUE(percentage_seen);
  // The simulated MCU is programmed within a frame or two; when the USB update shows, the MCU
  // already holds its new application.
  // The widgets are sampled, and a frame shows only the latest text, so on a busy machine the
  // USB update may be seen only in one of its activities ("downloading" or "verifying").
  qsizetype first_usb = -1;
  for (qsizetype i = 0; i < activities.size() && first_usb < 0; ++i) {
    if (activities[i].startsWith(QStringLiteral("USB firmware"))) first_usb = i;
  }
  ASSERT_GE(first_usb, 0) << activities.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(mcu_new_when_usb_began) << "the MCU update runs first";
  for (qsizetype i = first_usb; i < activities.size(); ++i) {
    EXPECT_FALSE(activities[i].startsWith(QStringLiteral("MCU")))
        << "no MCU activity once the USB update began";
  }
  EXPECT_EQ(Text(screen().message), kPassText);
  EXPECT_TRUE(Text(screen().percentage).isEmpty());
  EXPECT_TRUE(Text(screen().activity).isEmpty());
  EXPECT_FALSE(Enabled(screen().update)) << "Update stays disabled after a pass";
  EXPECT_TRUE(Enabled(screen().close));
  Screenshot(QStringLiteral("passed"));

  // The simulated device holds the new firmware, and its folder does too.
  EXPECT_EQ(machine().mcu->Application()[0x801], 0x01);
  EXPECT_EQ(machine().mcu->Application()[0x800], 0x06);
  std::string error;
  devsim::SimMachine reloaded(kVid, kPid);
  ASSERT_TRUE(devsim::SimStateDir(sim.string()).Load(reloaded, error)) << error;
  const std::vector<uint8_t> flash = reloaded.flash->Contents();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&flash[0x4F0000]), 7), "1.0.3.0");
}

TEST_F(UpdateScreenTest, OnlyAnEqualUsbImageStillOffersTheUpdateUnderPolicyZero) {
  WriteUsbImage(kDeviceUsbVersion);
  Open();
  EXPECT_EQ(Text(screen().usb_file), QString::fromLatin1(kDeviceUsbVersion));
  EXPECT_TRUE(Text(screen().mcu_file).isEmpty());
  EXPECT_TRUE(Enabled(screen().update));
  EXPECT_TRUE(Text(screen().message).isEmpty());
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(Text(screen().message), kPassText);
}

TEST_F(UpdateScreenTest, BothImagesOlderShowTheUpToDateTextAndDisableUpdate) {
  WriteUsbImage("1.0.2.0");
  WriteMcuImage(0x01, 0x00);
  Open();
  EXPECT_EQ(Text(screen().usb_file), QStringLiteral("1.0.2.0"));
  EXPECT_EQ(Text(screen().mcu_file), QStringLiteral("01.00"));
  EXPECT_EQ(Text(screen().message), kUpToDate);
  EXPECT_FALSE(Enabled(screen().update));
}

TEST_F(UpdateScreenTest, NoImagesDisableUpdate) {
  Open();
  EXPECT_EQ(Text(screen().usb_device), QString::fromLatin1(kDeviceUsbVersion));
  EXPECT_TRUE(Text(screen().usb_file).isEmpty());
  EXPECT_TRUE(Text(screen().mcu_file).isEmpty());
  EXPECT_FALSE(Enabled(screen().update));
  EXPECT_EQ(Text(screen().message).toStdString(),
            "No firmware image (*.hex or *.bin) was found in " + images.string() + ".");
}

// Whatever keeps Update disabled is said in the message line, in the terminal tool's words.
TEST_F(UpdateScreenTest, ImagesAndSettingsThatCannotBeUsedAreSaid) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* said;
  };
  const Case cases[] = {
      {"an empty MCU image beside a newer USB image",
       [&] {
         WriteUsbImage("1.0.3.0");
         std::ofstream(images / "mcu.bin");
       },
       "The firmware image mcu.bin is empty."},
      {"a one-byte USB image", [&] { std::ofstream(images / "firmware.hex") << "x"; },
       "The firmware image firmware.hex is 1 bytes long"},
      {"a FIFO as USB image", [&] { ::mkfifo((images / "firmware.hex").c_str(), 0600); },
       "The firmware image firmware.hex is not a regular file"},
      {"a setting.cfg over 1 MB",
       [&] {
         WriteUsbImage("1.0.3.0");
         WriteSettings(std::string(1100000, '#'));
       },
       "setting.cfg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.reset();
    session.reset();
    fs::remove_all(images);
    fs::create_directories(images);
    c.make();
    Open();
    EXPECT_FALSE(Enabled(screen().update));
    EXPECT_NE(Text(screen().message).toStdString().find(c.said), std::string::npos)
        << Text(screen().message).toStdString();
  }
}

// A setting.cfg line the updater reads differently from how it looks is said in the message
// line, as burnbox-cli says it on standard error; Update stays usable.
TEST_F(UpdateScreenTest, SettingsWarningsAreSaidWhileUpdateStaysUsable) {
  WriteSettings("FW_Overwrite =1\nmsg_update_pass=Done \n");
  WriteUsbImage("1.0.3.0");
  Open();
  EXPECT_TRUE(Enabled(screen().update));
  const std::string line = Text(screen().message).toStdString();
  EXPECT_NE(line.find("the key \"FW_Overwrite \" has white space"), std::string::npos) << line;
  EXPECT_NE(line.find("the value of msg_update_pass has white space"), std::string::npos) << line;
  // Too long for the line: two lines are drawn, the second cut, and the whole text is the
  // tool tip (and what a screen reader reads).
  const auto* message = screen().message;
  const QStringList shown = message->ShownLines();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_TRUE(shown.last().endsWith(QChar(0x2026))) << shown.last().toStdString();
  EXPECT_EQ(message->toolTip(), message->text());
  for (const QString& drawn : shown) {
    EXPECT_LE(message->fontMetrics().horizontalAdvance(drawn), message->contentsRect().width());
  }
}

// A message that fits is drawn whole, without a tool tip.
TEST_F(UpdateScreenTest, AShortMessageIsDrawnWhole) {
  Open();
  auto* message = screen().message;
  message->SetMessage(QStringLiteral("The device is in use by burnbox-cli (process 12)."));
  EXPECT_EQ(message->ShownLines(), QStringList{message->text()});
  EXPECT_TRUE(message->toolTip().isEmpty());
}

// A setting.cfg saved on Windows holds its texts in code page 1252; they are shown with their
// umlauts and quotation marks, in the message line and in a message box.
TEST_F(UpdateScreenTest, TextsOfASettingsFileSavedOnWindowsAreShownAsWritten) {
  WriteSettings(
      "msg_update_uptodate=Gr\xF6\xDF"
      "e gepr\xFC"
      "ft: \x84"
      "aktuell\x93\r\n"
      "msg_usb_port_3_Standby_Mode=Bitte keine Vorschau w\xE4hrend des Updates \x85\r\n");
  WriteUsbImage("1.0.2.0");
  WriteMcuImage(0x01, 0x00);
  Open();
  EXPECT_FALSE(Enabled(screen().update));
  EXPECT_EQ(Text(screen().message), QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                      "e gepr\xC3\xBC"
                                                      "ft: "
                                                      "\xE2\x80\x9E"
                                                      "aktuell\xE2\x80\x9C"));
  EXPECT_EQ(presenter.Count(
                QString::fromUtf8("Bitte keine Vorschau w\xC3\xA4hrend des Updates \xE2\x80\xA6")),
            1)
      << "the mode check's standby note";
}

TEST_F(UpdateScreenTest, PolicyOneWarnsBeforeEachOlderImageAndThenUpdates) {
  WriteSettings("FW_Overwrite=1\n");
  WriteUsbImage("1.0.2.0");
  WriteMcuImage(0x01, 0x00);
  Open();
  ASSERT_TRUE(Enabled(screen().update)) << "policy 1 offers every image";
  EXPECT_TRUE(Text(screen().message).isEmpty());
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(presenter.Count(kDowngrade), 2) << "once for the USB and once for the MCU firmware";
  for (const RecordingPresenter::Box& box : presenter.boxes) {
    if (box.text == kDowngrade) {
      EXPECT_EQ(box.title, kTitle);
    }
  }
  EXPECT_EQ(Text(screen().message), kPassText);
}

// Declining the warning (Cancel, Escape or closing the box) stops the update before anything
// is written, and the message line says so; the next Update asks again.
TEST_F(UpdateScreenTest, PolicyOneWarningDeclinedWritesNothing) {
  WriteSettings("FW_Overwrite=1\n");
  WriteUsbImage("1.0.2.0");
  WriteMcuImage(0x01, 0x00);
  Open();
  presenter.proceed = false;
  const uint64_t flash = machine().flash->Generation();
  const uint64_t mcu = machine().mcu->Generation();
  Click(screen().update);
  QCoreApplication::processEvents();
  ASSERT_EQ(presenter.Count(kDowngrade), 1) << "the first warning is declined: no second";
  EXPECT_TRUE(presenter.boxes.back().can_cancel);
  EXPECT_EQ(Text(screen().message),
            QStringLiteral("The update was cancelled. Nothing was written to the device."));
  EXPECT_EQ(machine().flash->Generation(), flash) << "the flash was not written";
  EXPECT_EQ(machine().mcu->Generation(), mcu) << "the MCU was not written";
  EXPECT_FALSE(machine().mcu->InBootLoader());
  EXPECT_EQ(ctx().outcome.load(), firmware::UpdateOutcome::kNotStarted);
  EXPECT_TRUE(Enabled(screen().update));
  EXPECT_TRUE(Enabled(screen().close));
  EXPECT_FALSE(core().busy());

  presenter.proceed = true;
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(presenter.Count(kDowngrade), 3);
  EXPECT_EQ(Text(screen().message), kPassText);
}

TEST_F(UpdateScreenTest, PolicyTwoOffersOlderImagesWithoutAWarning) {
  WriteSettings("FW_Overwrite=2\n");
  WriteMcuImage(0x01, 0x00);
  Open();
  ASSERT_TRUE(Enabled(screen().update));
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);
  EXPECT_EQ(presenter.Count(kDowngrade), 0);
  EXPECT_EQ(Text(screen().message), kPassText);
}

TEST_F(UpdateScreenTest, UsbTwoPortShowsThePortMessageAndEndsTheProgram) {
  WriteUsbImage("1.0.3.0");
  Open("usb2");
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].title, kTitle);
  EXPECT_EQ(presenter.boxes[0].text, QStringLiteral("Please run FW update tool on USB 3.0 port."));
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(store.ReadValue("Settings", "IsAccessAll"), 1u) << "it closes as if confirmed";
}

TEST_F(UpdateScreenTest, WorkingModeShowsItsMessageAndEndsTheProgram) {
  Open("working");
  ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }));
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].text,
            QStringLiteral("Please close your preview software, such as OBS."));
}

TEST_F(UpdateScreenTest, AFailedUpdateEnablesUpdateAgain) {
  WriteMcuImage(0x01, 0x06);
  Open();
  machine().mcu->SetStuckBusy(true);
  EXPECT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kMcuFailed);
  EXPECT_EQ(Text(screen().message), QStringLiteral("The firmware update of MCU is failed."));
  EXPECT_TRUE(Enabled(screen().update));
  EXPECT_TRUE(Enabled(screen().close));
}

// Every failed update is told the same way: the progress line is empty (no pass claims to run
// or to have finished), the message line names the firmware that failed, and one "Error" box
// gives the cause. The faults: a lost MCU frame (its verify fails without a failed exchange),
// the device gone right after the MCU update (the flash chip is not identified), and the device
// gone while the USB firmware is written.
TEST_F(UpdateScreenTest, EveryFailedUpdateShowsItsCauseOnceTheSameWay) {
  struct Case {
    devsim::ExchangeFault fault;
    firmware::UpdateOutcome outcome;
    const char* message;
  };
  const Case cases[] = {
      {{devsim::FaultKind::kDrop, 186},
       firmware::UpdateOutcome::kMcuFailed,
       "The firmware update of MCU is failed."},
      {{devsim::FaultKind::kDisconnect, 900},
       firmware::UpdateOutcome::kNotStarted,
       "The firmware update of USB is failed."},
      {{devsim::FaultKind::kDisconnect, 1200},
       firmware::UpdateOutcome::kUsbFailed,
       "The firmware update of USB is failed."},
  };
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.fault.kind)) + "@" + std::to_string(c.fault.at));
    std::filesystem::remove_all(sim);
    sim_faults = {c.fault};
    Open();
    presenter.boxes.clear();
    QString progress_at_box = QStringLiteral("no box");
    presenter.on_message = [&](const RecordingPresenter::Box&) {
      progress_at_box = Text(screen().percentage) + Text(screen().activity);
    };
    EXPECT_EQ(ClickAndWaitForWorker(screen().update), c.outcome);
    presenter.on_message = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return Enabled(screen().close); }));
    EXPECT_EQ(Text(screen().message), QString::fromUtf8(c.message));
    EXPECT_EQ(Text(screen().percentage), QString());
    EXPECT_EQ(Text(screen().activity), QString());
    EXPECT_EQ(progress_at_box, QString()) << "the progress line under the box";
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].kind, updater_texts::MessageKind::kError);
    EXPECT_EQ(presenter.boxes[0].title, QStringLiteral("Error"));
    EXPECT_FALSE(presenter.boxes[0].text.isEmpty());
    EXPECT_FALSE(presenter.boxes[0].text.contains(QString::fromUtf8(c.message)))
        << "the cause, not the message line again";
    window.reset();
    session.reset();
  }
}

}  // namespace
}  // namespace burnbox_test
