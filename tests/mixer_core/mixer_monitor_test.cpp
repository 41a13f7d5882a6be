// The presence monitor and the device thread's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "devsim/audio_state_file.h"
#include "mixer_core/device_queue.h"
#include "tests/mixer_core/device_values.h"
#include "tests/mixer_core/mixer_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;

constexpr AudioChannel kInput = AudioChannel::kInput;
constexpr AudioChannel kEarphone = AudioChannel::kEarphone;
constexpr AudioChannel kMic = AudioChannel::kMic;

TEST(MixerMonitor, EnablesTheHeadsetRowsWhenAHeadsetAppearsAndDisablesThemWhenItGoes) {
  MixerRig rig(0);
  rig.store.WriteValue("", "HeadPhonemute", 0);
  rig.store.WriteValue("", "MICmute", 1);
  rig.sim().SetHeadset(0);
  rig.core->Start();
  rig.monitor->Initialize();
  ASSERT_FALSE(rig.View().Of(kEarphone).button_enabled);
  EXPECT_EQ(rig.View().Of(kEarphone).image, 156);

  rig.sim().SetHeadset(1);
  rig.monitor->RunCycle();
  mixer::MixerView view = rig.View();
  for (AudioChannel channel : {kEarphone, kMic}) {
    EXPECT_TRUE(view.Of(channel).button_enabled);
  }
  EXPECT_TRUE(view.Of(kEarphone).slider_enabled);  // sounding
  EXPECT_TRUE(view.Of(kEarphone).slider_coloured);
  EXPECT_EQ(view.Of(kEarphone).image, 135);
  EXPECT_FALSE(view.Of(kMic).slider_enabled);  // muted as the user stored it
  EXPECT_EQ(view.Of(kMic).image, 138);
  EXPECT_EQ(rig.monitor->remembered().headset, 1);

  rig.sim().SetHeadset(0);
  rig.monitor->RunCycle();
  view = rig.View();
  EXPECT_FALSE(view.Of(kEarphone).button_enabled);
  EXPECT_FALSE(view.Of(kEarphone).slider_enabled);
  EXPECT_EQ(view.Of(kEarphone).image, 156);
  EXPECT_EQ(view.Of(kMic).image, 157);
}

TEST(MixerMonitor, RestoresTheEarphoneButtonFromTheDevicesMuteWhenTheHeadsetReturns) {
  MixerRig rig(0);
  rig.store.WriteValue("", "HeadPhonemute", 0);
  rig.core->Start();
  rig.monitor->Initialize();
  rig.core->OnMuteButton(kEarphone);
  ASSERT_EQ(rig.View().Of(kEarphone).image, 136);

  rig.sim().SetHeadset(0);
  rig.monitor->RunCycle();
  // The device sounds again while the headset is out (changed by another program).
  rig.sim().registers->SetRegister(devsim::kAudioRegEarphoneMute, 0);
  rig.sim().SetHeadset(1);
  rig.monitor->RunCycle();
  EXPECT_EQ(rig.View().Of(kEarphone).image, 135);
  EXPECT_EQ(rig.core->Model().Mute(kEarphone), 0);
  EXPECT_TRUE(rig.View().Of(kEarphone).slider_enabled);
}

TEST(MixerMonitor, InputRowFollowsInputAudioAndThenTheController) {
  MixerRig rig(0);
  rig.store.WriteValue("", "AUXmute", 0);
  rig.core->Start();
  rig.monitor->Initialize();
  ASSERT_TRUE(rig.View().Of(kInput).button_enabled);

  rig.sim().SetInputAudio(0);
  rig.monitor->RunCycle();
  EXPECT_FALSE(rig.View().Of(kInput).button_enabled);
  EXPECT_EQ(rig.View().Of(kInput).image, 158);

  rig.sim().SetController(1);
  rig.monitor->RunCycle();
  EXPECT_TRUE(rig.View().Of(kInput).button_enabled);
  EXPECT_TRUE(rig.View().Of(kInput).slider_enabled);
  EXPECT_EQ(rig.View().Of(kInput).image, 133);

  rig.sim().SetController(0);
  rig.monitor->RunCycle();
  EXPECT_FALSE(rig.View().Of(kInput).slider_enabled);
}

TEST(MixerMonitor, StatusReadThatKeepsFailingCostsFiveRetriesAndChangesNothing) {
  MixerRig rig(0);
  rig.core->Start();
  rig.monitor->Initialize();
  const mixer::MixerView before = rig.View();
  const auto remembered = rig.monitor->remembered();

  // Every library call runs out of time from now on.
  rig.library_waiter->TimeOutNext(1000);
  rig.sim().registers->ClearLog();
  const uint64_t started = rig.clock->NowMs();
  rig.monitor->RunCycle();
  rig.library_waiter->TimeOutNext(0);

  size_t headset_reads = 0;
  for (const devsim::RegisterCommandRecord& record : rig.sim().registers->Log())
    if (!record.write && record.address == devsim::kAudioRegHeadset) ++headset_reads;
  EXPECT_EQ(headset_reads, 1u + mixer::MixerMonitor::kStatusRetries);
  // A device that does not answer its statuses is not asked for its channels on top.
  for (const devsim::RegisterCommandRecord& record : rig.sim().registers->Log())
    EXPECT_FALSE(record.address >= devsim::kAudioRegEarphoneVolume &&
                 record.address <= devsim::kAudioRegInputMute)
        << record.address;
  // Five 100 ms waits for each of the two failing reads, 50 ms between them, the cycle's second.
  EXPECT_EQ(rig.clock->NowMs() - started, 5 * 100 + 50 + 5 * 100 + 1000u);
  EXPECT_EQ(rig.monitor->remembered().headset, remembered.headset);
  EXPECT_EQ(rig.monitor->remembered().input, remembered.input);
  EXPECT_EQ(rig.View(), before);
}

TEST(MixerMonitor, WithoutADeviceKeepsTheHeadsetRowsDisabledAndReadsNothing) {
  MixerRig rig(6);
  rig.SetPlugged(false);
  rig.core->Start();
  rig.monitor->Initialize();
  const size_t reads = rig.sim().mcu_audio->ReadRegisters().size();
  const uint64_t started = rig.clock->NowMs();
  rig.monitor->RunCycle();
  EXPECT_EQ(rig.clock->NowMs() - started, 1000u);
  EXPECT_EQ(rig.sim().mcu_audio->ReadRegisters().size(), reads);
  EXPECT_FALSE(rig.View().Of(kEarphone).button_enabled);
  EXPECT_FALSE(rig.View().Of(kMic).slider_enabled);
}

// Another program (tonebox-cli on the same state folder) changes the device of a rig of `type`.
void ChangeFromAnotherProgram(MixerRig& rig, int type,
                              const std::function<void(devsim::SimAudioMachine&)>& change) {
  devsim::SimAudioMachine other(type);
  devsim::SimAudioStateFile file(rig.sim_dir());
  std::string error;
  ASSERT_TRUE(file.Load(other, error)) << error;
  change(other);
  ASSERT_TRUE(file.Save(other, error)) << error;
}

// Writes a channel's volume or mute register on the register file (type 0) or the MCU (type 6).
void SetChannelRegister(devsim::SimAudioMachine& sim, uint16_t reg, uint8_t value) {
  if (sim.registers) {
    sim.registers->SetRegister(reg, value);
  } else {
    sim.machine->mcu->SetRegister(static_cast<uint8_t>(reg & 0xFF), value);
  }
}

// A rig whose three channels sound, started, its monitor initialised.
std::unique_ptr<MixerRig> SoundingRig(int type) {
  auto rig = std::make_unique<MixerRig>(type);
  for (const char* mute : {"AUXmute", "MICmute", "HeadPhonemute"})
    rig->store.WriteValue("", mute, 0);
  if (type == 6) {
    for (uint8_t reg :
         {devsim::kMcuAudioEarphoneMute, devsim::kMcuAudioMicMute, devsim::kMcuAudioInputMute})
      rig->sim().machine->mcu->SetRegister(reg, 0);
  }
  rig->core->Start();
  rig->monitor->Initialize();
  return rig;
}

TEST(MixerChannelRead, AChangeByAnotherProgramShowsWithinOneCycle) {
  for (int type : {0, 6}) {  // a register file and an MCU
    SCOPED_TRACE("type " + std::to_string(type));
    auto rig = SoundingRig(type);
    const mixer::MixerView before = rig->View();
    ASSERT_TRUE(before.Of(kMic).slider_enabled);
    ASSERT_NE(before.Of(kEarphone).position, 20);
    const std::optional<uint32_t> stored = rig->Stored("HeadPhone");
    ChangeFromAnotherProgram(*rig, type, [](devsim::SimAudioMachine& other) {
      SetChannelRegister(other, VolumeRegister(kEarphone), 20);
      SetChannelRegister(other, MuteRegister(kMic), 1);
    });
    rig->monitor->RunCycle();

    const mixer::MixerView view = rig->View();
    EXPECT_EQ(view.Of(kEarphone).position, 20);
    EXPECT_GT(view.Of(kEarphone).position_serial, before.Of(kEarphone).position_serial);
    EXPECT_EQ(rig->core->Model().Mute(kMic), 1);
    EXPECT_EQ(view.Of(kMic).image, 138);
    EXPECT_EQ(view.Of(kMic).check_state, 1);
    EXPECT_FALSE(view.Of(kMic).slider_enabled);
    EXPECT_EQ(view.Of(kInput), before.Of(kInput));
    // Nothing was sent or stored on the way.
    EXPECT_EQ(DeviceVolume(rig->sim(), kEarphone), 20);
    EXPECT_EQ(rig->Stored("HeadPhone"), stored);

    // A cycle that finds nothing new sends no view.
    const size_t views = rig->sink.count();
    rig->monitor->RunCycle();
    EXPECT_EQ(rig->sink.count(), views);
  }
}

TEST(MixerChannelRead, LeavesWhatTheUserHasQueuedAlone) {
  auto rig = SoundingRig(0);
  const int mic = rig->View().Of(kMic).position;
  // The window queued move 1 of the microphone slider; another program changes the device.
  rig->core->NoteQueuedMove(kMic, 1);
  ChangeFromAnotherProgram(*rig, 0, [](devsim::SimAudioMachine& other) {
    other.registers->SetRegister(devsim::kAudioRegMicVolume, 9);
    other.registers->SetRegister(devsim::kAudioRegEarphoneVolume, 20);
  });
  rig->monitor->RunCycle();
  EXPECT_EQ(rig->View().Of(kMic).position, mic);
  EXPECT_EQ(rig->View().Of(kEarphone).position, 20);

  // The move runs; later changes of the channel show again.
  rig->core->OnSliderMoved(kMic, 4, 1);
  EXPECT_EQ(DeviceVolume(rig->sim(), kMic), 4);
  EXPECT_EQ(rig->View().Of(kMic).moves_handled, 1u);
  ChangeFromAnotherProgram(*rig, 0, [](devsim::SimAudioMachine& other) {
    other.registers->SetRegister(devsim::kAudioRegMicVolume, 7);
  });
  rig->monitor->RunCycle();
  EXPECT_EQ(rig->View().Of(kMic).position, 7);

  // Any other action waiting for the device holds the reads off until it starts.
  rig->core->NoteQueuedAction();
  ChangeFromAnotherProgram(*rig, 0, [](devsim::SimAudioMachine& other) {
    other.registers->SetRegister(devsim::kAudioRegEarphoneMute, 1);
  });
  rig->monitor->RunCycle();
  EXPECT_EQ(rig->core->Model().Mute(kEarphone), 0);
  rig->core->ActionDequeued();
  rig->monitor->RunCycle();
  EXPECT_EQ(rig->core->Model().Mute(kEarphone), 1);
  EXPECT_EQ(rig->View().Of(kEarphone).image, 136);
}

TEST(MixerMonitor, ThreadStopsPromptlyAndIsJoined) {
  MixerRig rig(0);
  rig.core->Start();
  mixer::StopWaiter waiter;  // real time
  mixer::MixerMonitor monitor(*rig.core, waiter);
  {
    mixer::MonitorThread thread(monitor, waiter);
    thread.Start();
    thread.Stop();   // cuts the one-second wait short
    thread.Start();  // no second start after a stop
  }
  EXPECT_TRUE(waiter.StopRequested());
}

// Real time in which every wait lasts an hour, and which counts the waits begun: a monitor
// thread whose wait a stop did not end would keep the test from finishing.
class HourLongWaits final : public platform::Clock {
 public:
  uint64_t NowMs() const override { return real_.NowMs(); }
  int Begun() const { return begun_.load(); }

 private:
  bool Wait(uint32_t, const std::stop_token& stop) override {
    ++begun_;
    return real_.SleepMs(kHourMs, stop);
  }

  static constexpr uint32_t kHourMs = 60 * 60 * 1000;
  platform::RealClock real_;
  std::atomic<int> begun_{0};
};

TEST(MixerMonitor, AThreadInAnHourLongWaitEndsByItsStopOrByGoingAway) {
  for (const bool by_stop : {true, false}) {
    MixerRig rig(0);
    rig.core->Start();
    auto clock = std::make_shared<HourLongWaits>();
    mixer::StopWaiter waiter(clock);
    mixer::MixerMonitor monitor(*rig.core, waiter);
    {
      mixer::MonitorThread thread(monitor, waiter);
      thread.Start();
      while (clock->Begun() == 0) std::this_thread::yield();
      if (by_stop) thread.Stop();
    }  // going away stops the thread (when Stop did not) and joins it
    EXPECT_TRUE(waiter.StopRequested()) << by_stop;
  }
}

TEST(DeviceQueue, RunsInOrderAndSendsOnlyTheLatestOfABurst) {
  mixer::DeviceQueue queue;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<int> ran;  // written on the device thread only, read after WaitUntilIdle
  queue.Post([released] { released.wait(); });
  queue.Post([&ran] { ran.push_back(1); });
  for (int position = 10; position < 15; ++position)
    queue.PostReplacing(7, [&ran, position] { ran.push_back(position); });
  queue.PostReplacing(8, [&ran] { ran.push_back(100); });
  queue.Post([&ran] { ran.push_back(2); });
  release.set_value();
  queue.WaitUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{1, 14, 100, 2}));

  // Once the burst has started to run, a new move queues again.
  queue.PostReplacing(7, [&ran] { ran.push_back(20); });
  queue.WaitUntilIdle();
  EXPECT_EQ(ran.back(), 20);
}

TEST(DeviceQueue, StopRunsWhatIsQueuedAndDropsLaterPosts) {
  std::atomic<int> ran{0};
  {
    mixer::DeviceQueue queue;
    for (int i = 0; i < 3; ++i) queue.Post([&ran] { ++ran; });
    queue.Stop();
    queue.Post([&ran] { ran += 100; });
  }
  EXPECT_EQ(ran.load(), 3);
}

TEST(DeviceQueue, GoingAwayRunsWhatIsQueuedOnTheThreadAndJoinsIt) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<std::thread::id> ran_on;  // read after the queue's thread was joined
  {
    mixer::DeviceQueue queue;
    queue.Post([released] { released.wait(); });
    for (int i = 0; i < 3; ++i)
      queue.Post([&ran_on] { ran_on.push_back(std::this_thread::get_id()); });
    release.set_value();
  }
  ASSERT_EQ(ran_on.size(), 3u);
  EXPECT_NE(ran_on.front(), std::this_thread::get_id());
}

}  // namespace
}  // namespace tonebox_test
