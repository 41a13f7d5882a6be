// burnbox's window on the system's own device access, as on a real device: hidraw nodes and the
// udev USB tree faked by umockdev (run under umockdev-wrapper), their ioctls answered by the
// simulated bridge, and the udev monitor's add and remove events as hot-plug notices.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "../../linux/hidraw_testbed.h"
#include "../../linux/umockdev_support.h"
#include "burnbox_fixture.h"
#include "desktop/device_notifier.h"
#include "devsim/sim_machine.h"
#include "platform/linux/system_session.h"

namespace burnbox_test {
namespace {

using umockdev_support::GObjectPtr;

// The USB 3 root hub of bus 2; the capture device is plugged into its ports at SuperSpeed, with
// its HID interface and a hidraw node below it.
constexpr const char* kRootHub = "/devices/pci0000:00/0000:00:14.0/usb2";

std::string RootHubRecord() {
  std::string r;
  r += std::string("P: ") + kRootHub + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: BUSNUM=2\n";
  r += "A: busnum=2\nA: devnum=1\nA: devpath=0\nA: maxchild=4\nA: bDeviceClass=09\n";
  r += "A: idVendor=1d6b\nA: idProduct=0003\nA: speed=5000\n\n";
  return r;
}

std::string DevicePath(int port) {
  return std::string(kRootHub) + "/2-" + std::to_string(port);
}
std::string NodePath(int port) {
  return "/dev/hidraw" + std::to_string(port - 1);
}

// The device on `port`, its node /dev/hidraw<port - 1>.
std::string DeviceRecords(int port) {
  const std::string device = DevicePath(port);
  const std::string n = std::to_string(port);
  const std::string minor = std::to_string(port - 1);
  std::string r;
  r += "P: " + device + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: BUSNUM=2\n";
  r += "A: busnum=2\nA: devnum=" + std::to_string(port + 1) + "\nA: devpath=" + n +
       "\nA: maxchild=0\nA: bDeviceClass=ef\n";
  r += "A: idVendor=1e4e\nA: idProduct=7101\nA: bcdDevice=0100\nA: speed=5000\n\n";
  r += "P: " + device + "/2-" + n + ":1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n\n";
  const std::string hid = device + "/2-" + n + ":1.0/0003:1E4E:7101.000" + n;
  r += "P: " + hid + "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:00001E4E:00007101\n\n";
  r += "P: " + hid + "/hidraw/hidraw" + minor + "\nE: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/hidraw" +
       minor + "\n";
  r += "E: MAJOR=240\nE: MINOR=" + minor + "\nA: dev=240:" + minor + "\nN: hidraw" + minor + "\n\n";
  return r;
}

class RealDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(umockdev_support::UnderUmockdevWrapper()) << "run this test under umockdev-wrapper";
    testbed.reset(umockdev_testbed_new());
    ASSERT_EQ(umockdev_support::AddRecords(testbed.get(), RootHubRecord()), "");
    node = std::make_unique<hidraw_testing::HidrawNode>(machine.trace);
    PlugIn(1);
  }
  // The device's nodes appear on `port`, answered by the simulated bridge, and udev says so.
  void PlugIn(int port) {
    ASSERT_EQ(umockdev_support::AddRecords(testbed.get(), DeviceRecords(port)), "");
    ASSERT_EQ(umockdev_support::AttachIoctl(testbed.get(), NodePath(port), node->Handler()), "");
    attached = NodePath(port);
    umockdev_testbed_uevent(testbed.get(), ("/sys" + DevicePath(port)).c_str(), "add");
  }
  // The cable is pulled: udev reports the removal and the nodes are gone.
  void Unplug(int port) {
    Detach();
    umockdev_testbed_uevent(testbed.get(), ("/sys" + DevicePath(port)).c_str(), "remove");
    umockdev_testbed_remove_device(testbed.get(), ("/sys" + DevicePath(port)).c_str());
  }
  void Detach() {
    if (attached.empty()) return;
    umockdev_support::DetachIoctl(testbed.get(), attached);
    attached.clear();
  }

  void Open() {
    session = std::make_unique<platform::SystemSession>(lock_folder);
    session->SetIdentities({{kVid, kPid}});
    updater_ui::BurnboxWindowOptions options;
    options.directory = "/nonexistent-firmware-folder";
    options.engineering = true;
    options.timings = {40, 20, 20, 16};
    window =
        std::make_unique<updater_ui::BurnboxWindow>(*session, store, debug, options, &presenter);
    auto notifier = std::make_unique<desktop::DeviceNotifier>(session->Watch());
    ASSERT_TRUE(notifier->ok());
    window->SetDeviceNotifier(std::move(notifier));
    window->show();
    QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
    window->Start();
    ASSERT_TRUE(refreshed.count() > 0 || refreshed.wait(60000));
  }
  const updater_ui::UpdateScreen& screen() const { return window->update_screen(); }
  const updater_ui::EngineeringControls& panel() const { return window->panel().controls(); }

  GObjectPtr<UMockdevTestbed> testbed;
  std::string attached;  // the node whose ioctls the simulated bridge answers
  devsim::SimMachine machine{kVid, kPid};
  std::unique_ptr<hidraw_testing::HidrawNode> node;
  updater_settings::MemorySettingsStore store;
  platform::RecordingDebugSink debug;
  RecordingPresenter presenter;
  std::string lock_folder = std::filesystem::temp_directory_path().string();
  std::unique_ptr<platform::SystemSession> session;
  std::unique_ptr<updater_ui::BurnboxWindow> window;
};

TEST_F(RealDeviceTest, TheWindowReadsTheDeviceThroughHidrawAndFollowsUdevRemovalAndArrival) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox"));
  EXPECT_EQ(screen().usb_device->text(), QString::fromLatin1(kDeviceUsbVersion));
  EXPECT_EQ(screen().mcu_device->text(), QString::fromLatin1(kDeviceMcuVersion));
  ASSERT_EQ(presenter.boxes.size(), 1u) << "the standby note of a SuperSpeed port";
  EXPECT_EQ(presenter.boxes[0].text,
            QStringLiteral("Don't run any preview software during updating firmware."));
  panel().get_id->click();
  EXPECT_EQ(panel().flash_info[0]->text(), QStringLiteral("MX_25L6445E"));

  QSignalSpy refreshed(window.get(), &updater_ui::BurnboxWindow::RefreshFinished);
  Unplug(1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed.count() == 1; }, 60000));
  EXPECT_EQ(refreshed.at(0).at(0).value<firmware::RefreshOutcome>(),
            firmware::RefreshOutcome::kNoDevice);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox (No device connected)"));
  EXPECT_TRUE(screen().usb_device->text().isEmpty());

  // Plugged in again, into the next port: udev's add event, the arrival timer, the device read
  // again.
  PlugIn(2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return refreshed.count() == 2; }, 60000));
  EXPECT_EQ(refreshed.at(1).at(0).value<firmware::RefreshOutcome>(),
            firmware::RefreshOutcome::kDeviceReady);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("burnbox"));
  EXPECT_EQ(screen().usb_device->text(), QString::fromLatin1(kDeviceUsbVersion));
  EXPECT_EQ(panel().device_info->text().left(9), QStringLiteral("Device #0"));
}

}  // namespace
}  // namespace burnbox_test
