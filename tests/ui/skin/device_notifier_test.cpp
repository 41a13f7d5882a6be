#include "desktop/device_notifier.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>
#include <vector>

#include "devsim/sim_plug_state.h"
#include "devsim/sim_plug_watch.h"
#include "platform/linux/udev_device_watch.h"

namespace {

using desktop::DeviceNotifier;

// The window's notifier over the simulated device's plug watch in `dir`.
std::unique_ptr<DeviceNotifier> ForSimulation(const QString& dir) {
  const std::string folder = dir.toStdString();
  return std::make_unique<DeviceNotifier>(
      std::make_unique<devsim::SimPlugWatch>(folder, devsim::ReadSimPlugged(folder)));
}

constexpr int kWaitMs = 60000;  // an upper bound for the event loop to deliver a file notice

class SimulationNotifierTest : public ::testing::Test {
 protected:
  void Write(bool plugged) {
    std::string error;
    ASSERT_TRUE(devsim::WriteSimPlugged(dir.path().toStdString(), plugged, error)) << error;
  }

  QTemporaryDir dir;
};

TEST_F(SimulationNotifierTest, PlugAndUnplugReachTheWindow) {
  Write(true);
  std::unique_ptr<DeviceNotifier> notifier = ForSimulation(dir.path());
  ASSERT_TRUE(notifier->ok());
  QSignalSpy arrived(notifier.get(), &DeviceNotifier::Arrived);
  QSignalSpy removed(notifier.get(), &DeviceNotifier::Removed);

  // Every write replaces the state file; the notices keep coming after each replacement.
  for (int round = 1; round <= 3; ++round) {
    Write(false);
    ASSERT_TRUE(removed.wait(kWaitMs)) << "round " << round;
    EXPECT_EQ(removed.count(), round);
    EXPECT_EQ(arrived.count(), round - 1);
    Write(true);
    ASSERT_TRUE(arrived.wait(kWaitMs)) << "round " << round;
    EXPECT_EQ(arrived.count(), round);
    EXPECT_EQ(removed.count(), round);
  }
}

// A window started unplugged by its profile on a folder without the plug file: another
// program writing the folder's other files (its lock, the device's state) is no plug, and the
// first write of the plug file is the arrival.
TEST_F(SimulationNotifierTest, TheFirstPlugIntoAFolderWithoutThePlugFileArrives) {
  const std::string folder = dir.path().toStdString();
  devsim::SimPlugWatch watch(folder, false);
  ASSERT_GE(watch.Fd(), 0);
  { std::ofstream(folder + "/.lock") << "burnbox-cli 1\n"; }
  EXPECT_TRUE(watch.Take().empty()) << "another file is no plug";
  Write(true);
  EXPECT_EQ(watch.Take(), std::vector<platform::DeviceNotice>{platform::DeviceNotice::kArrived});
  { std::ofstream(folder + "/.lock") << "burnbox-cli 2\n"; }
  EXPECT_TRUE(watch.Take().empty());
  Write(false);
  EXPECT_EQ(watch.Take(), std::vector<platform::DeviceNotice>{platform::DeviceNotice::kRemoved});
}

TEST_F(SimulationNotifierTest, UnchangedStateGivesNoNotice) {
  // No state file: the device counts as plugged in.
  std::unique_ptr<DeviceNotifier> notifier = ForSimulation(dir.path());
  QSignalSpy arrived(notifier.get(), &DeviceNotifier::Arrived);
  QSignalSpy removed(notifier.get(), &DeviceNotifier::Removed);
  Write(true);  // the same state
  Write(false);
  ASSERT_TRUE(removed.wait(kWaitMs));
  Write(false);  // the same state again
  Write(true);
  ASSERT_TRUE(arrived.wait(kWaitMs));
  EXPECT_EQ(arrived.count(), 1);
  EXPECT_EQ(removed.count(), 1);
}

TEST(SystemNotifier, MadeWithOrWithoutAMonitor) {
  // Whether a udev monitor can be opened depends on the machine; either way the notifier is
  // usable and quiet.
  std::unique_ptr<DeviceNotifier> notifier =
      std::make_unique<DeviceNotifier>(std::make_unique<platform::UdevDeviceWatch>());
  ASSERT_NE(notifier, nullptr);
  QSignalSpy arrived(notifier.get(), &DeviceNotifier::Arrived);
  EXPECT_TRUE(arrived.isValid());
}

TEST(SimulationNotifier, MissingFolderIsNotWatched) {
  QTemporaryDir dir;
  std::unique_ptr<DeviceNotifier> notifier = ForSimulation(dir.path() + "/absent");
  EXPECT_FALSE(notifier->ok());
}

}  // namespace
