// Device arrival and removal through the simulated device's folder, as `burnbox-cli --simulate
// unplug|plug` makes them: the removal and arrival timers, and notices held back during an
// update.
#include <QSignalSpy>
#include <QTest>

#include "burnbox_fixture.h"
#include "devsim/sim_plug_state.h"

namespace burnbox_test {
namespace {

const QString kNoDeviceTitle = QStringLiteral("burnbox (No device connected)");

class HotplugTest : public BurnboxTest {
 protected:
  void Plug(bool plugged) {
    std::string error;
    ASSERT_TRUE(devsim::WriteSimPlugged(sim.string(), plugged, error)) << error;
  }
};

// A device pulled out while the first refresh reads its working state is a device that is gone,
// not one that streams: the window shows no device and says it was disconnected, and asks
// nobody to close a preview program.
TEST_F(HotplugTest, ADeviceGoneDuringTheModeCheckIsToldAsDisconnected) {
  WriteUsbImage("1.0.3.0");
  for (uint64_t exchange : {1, 2}) {
    SCOPED_TRACE("disconnect@" + std::to_string(exchange));
    presenter.boxes.clear();
    sim_faults = {{devsim::FaultKind::kDisconnect, exchange}};
    Open();
    EXPECT_TRUE(window->isVisible()) << "the program goes on";
    EXPECT_EQ(Text(screen().title), kNoDeviceTitle);
    EXPECT_EQ(
        Text(screen().message),
        QStringLiteral(
            "The device was disconnected while it was being read. Reconnect it and try again."));
    EXPECT_FALSE(Enabled(screen().update));
    EXPECT_TRUE(presenter.boxes.empty()) << presenter.boxes.front().text.toStdString();
    window.reset();
    session.reset();
  }
}

TEST_F(HotplugTest, UnpluggingEmptiesTheWindowAndPluggingInShowsTheNewVersions) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  Open();
  ASSERT_EQ(ClickAndWaitForWorker(screen().update), firmware::UpdateOutcome::kPassed);

  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  Plug(false);
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(window->windowTitle(), kNoDeviceTitle);
  EXPECT_EQ(Text(screen().title), kNoDeviceTitle);
  for (QWidget* field : Controls{screen().usb_file, screen().usb_device, screen().mcu_device,
                                 screen().mcu_file, screen().message})
    EXPECT_TRUE(Text(field).isEmpty()) << IdOf(field);
  EXPECT_FALSE(Enabled(screen().update));

  Plug(true);
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 2; }));
  EXPECT_EQ(Text(screen().usb_device), QStringLiteral("1.0.3.0"));
  EXPECT_EQ(Text(screen().title), QStringLiteral("burnbox"));
  EXPECT_EQ(Text(screen().mcu_device), QStringLiteral("01.06"))
      << "the MCU runs its new application after the re-plug";
  EXPECT_EQ(Text(screen().usb_file), QStringLiteral("1.0.3.0"));
  EXPECT_TRUE(Text(screen().message).isEmpty()) << "the pass message is gone";
  EXPECT_TRUE(Enabled(screen().update)) << "images as new as the device's are still offered";
  QTest::qWait(3 * timings.arrival_ms);
  EXPECT_EQ(refreshed.count(), 2) << "one refresh per notice";
}

TEST_F(HotplugTest, AnArrivalWhileTheDeviceIsOpenIsIgnored) {
  Open();
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  core().OnArrival();
  QTest::qWait(3 * timings.arrival_ms);
  EXPECT_EQ(refreshed.count(), 0);
}

// The cable pulled while the Update command waits: the update meets a device that is gone and
// ends as a failed one; the held-back notice is answered once it has ended.
TEST_F(HotplugTest, ANoticeDuringAnUpdateWaitsForItsEnd) {
  WriteUsbImage("1.0.3.0");
  WriteMcuImage(0x01, 0x06);
  timings.update_wait_ms = 300;  // the removal comes while the Update command waits
  Open();
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  QSignalSpy finished(window.get(), &updater_ui::BurnboxWindow::WorkerFinished);
  Click(screen().update);
  ASSERT_TRUE(core().busy());
  Plug(false);
  QTest::qWait(5 * timings.removal_ms);
  EXPECT_EQ(refreshed.count(), 0) << "no refresh while the update runs";
  ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
  EXPECT_EQ(ctx().outcome.load(), firmware::UpdateOutcome::kMcuFailed);
  EXPECT_NE(Text(screen().message), kPassText);
  ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(60000));
  EXPECT_EQ(refreshed.count(), 1) << "one refresh answers the held-back notice";
  EXPECT_EQ(refreshed.at(0).at(0).value<firmware::RefreshOutcome>(),
            firmware::RefreshOutcome::kNoDevice);
  EXPECT_EQ(window->windowTitle(), kNoDeviceTitle);
}

TEST_F(HotplugTest, AStartWithTheDeviceUnpluggedFindsItWhenItIsPluggedIn) {
  Plug(false);
  Open();
  EXPECT_EQ(window->windowTitle(), kNoDeviceTitle);
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  Plug(true);
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox"));
  EXPECT_EQ(Text(screen().usb_device), QString::fromLatin1(kDeviceUsbVersion));
}

// The "unplugged" profile starts the window without the device, whatever the folder says; the
// next `plug` brings it in.
// The first plug into a window started with the unplugged profile on a state folder that holds
// nothing yet, made by the terminal tool as a user would, is seen at once.
TEST_F(HotplugTest, TheFirstPlugByTheTerminalToolIntoAnEmptyStateFolderIsSeen) {
  Open("unplugged");
  ASSERT_EQ(window->windowTitle(), kNoDeviceTitle);
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  const std::string command = std::string(BURNBOX_CLI_PROGRAM) + " --simulate --sim-dir '" +
                              sim.string() + "' plug > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() >= 1; }));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox"));
  EXPECT_EQ(Text(screen().usb_device), QString::fromLatin1(kDeviceUsbVersion));
}

TEST_F(HotplugTest, AStartWithTheUnpluggedProfileFindsTheDeviceWhenItIsPluggedIn) {
  Open("unplugged");
  EXPECT_EQ(window->windowTitle(), kNoDeviceTitle);
  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  Plug(true);
  ASSERT_TRUE(WaitUntil([&] { return refreshed.count() == 1; }));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox"));
  EXPECT_EQ(Text(screen().usb_device), QString::fromLatin1(kDeviceUsbVersion));
}

}  // namespace
}  // namespace burnbox_test
