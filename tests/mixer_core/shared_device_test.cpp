// The mixer's core on a device other programs use too: their holds of the device and of its
// library, the cable of the simulated device, and state folders it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "devsim/audio_state_file.h"
#include "devsim/sim_audio_session.h"
#include "platform/device_lock.h"
#include "tests/mixer_core/device_values.h"
#include "tests/mixer_core/mixer_rig.h"
#include "vendorlib/library_lock.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;
constexpr AudioChannel kMic = AudioChannel::kMic;

// Another program's hold of the simulated device's state folder, as burnbox takes it for an
// update.
struct OtherProgram {
  OtherProgram(const std::string& sim_dir, const platform::LockHolder& as) {
    std::string error;
    EXPECT_EQ(lock.LockStateFolder(sim_dir, {}, error, as), platform::DeviceLockStatus::kHeld)
        << error;
  }
  platform::DeviceLock lock;
};

const platform::LockHolder kBurnboxUpdate{0, "burnbox", true};

TEST(MixerBusyDevice, ASliderMoveDuringAnotherProgramsHoldIsNotSentAndGivesWayToTheDevice) {
  MixerRig rig(0);
  rig.store.WriteValue("", "MICmute", 0);
  rig.core->Start();
  rig.monitor->Initialize();
  const int before = DeviceVolume(rig.sim(), kMic);
  const uint32_t serial = rig.View().Of(kMic).position_serial;
  {
    OtherProgram burnbox(rig.sim_dir(), kBurnboxUpdate);
    rig.core->OnSliderMoved(kMic, before == 3 ? 4 : 3);
    EXPECT_EQ(DeviceVolume(rig.sim(), kMic), before);
    const std::string title = rig.View().title;
    EXPECT_NE(title.find("in use by burnbox (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << title;
    // A monitor cycle while the hold lasts changes nothing and says the same.
    rig.monitor->RunCycle();
    EXPECT_EQ(rig.View().title, title);
  }
  rig.monitor->RunCycle();
  const mixer::MixerView view = rig.View();
  EXPECT_EQ(view.title, mixer::kTitleWithDevice);
  // The slider shows what the device holds, moved there by the program.
  EXPECT_EQ(view.Of(kMic).position, before);
  EXPECT_GT(view.Of(kMic).position_serial, serial);
  EXPECT_EQ(DeviceVolume(rig.sim(), kMic), before);
}

TEST(MixerBusyDevice, AStartDuringAnotherProgramsHoldFindsTheDeviceOnceItIsFree) {
  MixerRig rig(0);
  {
    OtherProgram burnbox(rig.sim_dir(), kBurnboxUpdate);
    rig.core->Start();
    EXPECT_FALSE(rig.core->Model().device_present);
    EXPECT_NE(rig.View().title.find("in use by burnbox"), std::string::npos);
  }
  rig.monitor->RunCycle();
  EXPECT_TRUE(rig.core->Model().device_present);
  EXPECT_EQ(rig.View().title, mixer::kTitleWithDevice);
}

TEST(MixerBusyDevice, AStartWhileAnotherProgramHoldsTheLibraryFindsTheDeviceOnceItIsFree) {
  MixerRig rig(0);
  {
    const vendorlib::LibraryLock library(rig.sim_dir(), rig.clock);
    const vendorlib::LibraryLock::Hold held = library.Acquire(0);
    ASSERT_TRUE(held);
    rig.core->Start();
    EXPECT_FALSE(rig.core->Model().device_present);
    EXPECT_EQ(rig.View().title, mixer::TitleLibraryBusy());
    rig.monitor->RunCycle();
    EXPECT_FALSE(rig.core->Model().device_present);
  }
  rig.monitor->RunCycle();
  EXPECT_TRUE(rig.core->Model().device_present);
  EXPECT_EQ(rig.View().title, mixer::kTitleWithDevice);
}

TEST(MixerSimulatedCable, EveryExchangeFailsFromTheMomentTheDeviceIsUnplugged) {
  MixerRig rig(0);
  rig.store.WriteValue("", "MICmute", 0);
  rig.core->Start();
  ASSERT_TRUE(rig.core->Model().device_present);
  const int before = DeviceVolume(rig.sim(), kMic);
  rig.SetPlugged(false);
  rig.core->OnSliderMoved(kMic, before == 3 ? 4 : 3);
  EXPECT_EQ(DeviceVolume(rig.sim(), kMic), before);

  // The removal notice finds no device; plugged in again, the arrival finds it.
  rig.core->OnDeviceRemoval();
  EXPECT_FALSE(rig.core->Model().device_present);
  rig.SetPlugged(true);
  rig.core->OnDeviceArrival();
  EXPECT_TRUE(rig.core->Model().device_present);
}

// A state folder or state file the simulated device cannot use: the session is not made.
TEST(SimAudioSessionFolder, RefusesWhatItCannotUse) {
  struct Case {
    const char* name;
    void (*plant)(const std::string& root);  // makes `root`/sim unusable
  };
  const Case cases[] = {
      {"a regular file as the folder",
       [](const std::string& root) { std::ofstream(root + "/sim") << "x"; }},
      {"a FIFO as the state file",
       [](const std::string& root) {
         ::mkdir((root + "/sim").c_str(), 0700);
         ::mkfifo((root + "/sim/audio-state-type0").c_str(), 0600);
       }},
      {"a link as the state file",
       [](const std::string& root) {
         ::mkdir((root + "/sim").c_str(), 0700);
         std::ofstream(root + "/sim/elsewhere") << "headset=0x1\n";
         [[maybe_unused]] const int made =
             ::symlink("elsewhere", (root + "/sim/audio-state-type0").c_str());
       }},
      {"a FIFO as the plug state",
       [](const std::string& root) {
         ::mkdir((root + "/sim").c_str(), 0700);
         ::mkfifo((root + "/sim/plugged").c_str(), 0600);
       }},
      {"a state file that does not read",
       [](const std::string& root) {
         ::mkdir((root + "/sim").c_str(), 0700);
         std::ofstream(root + "/sim/audio-state-type0") << "no such value=1\n";
       }},
  };
  for (const Case& c : cases) {
    testing_support::TempDir root;
    c.plant(root.path());
    devsim::SimAudioSessionOptions options;
    options.keep_request_records = true;
    options.sim_dir = root.path() + "/sim";
    std::string error;
    EXPECT_EQ(devsim::SimAudioSession::Open(options, error), nullptr) << c.name;
    EXPECT_NE(error.find(root.path() + "/sim"), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
}  // namespace tonebox_test
