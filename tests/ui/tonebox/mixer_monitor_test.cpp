// The presence monitor and the device thread's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <vector>

#include "devsim/audio_variants.h"
#include "devsim/sim_machine.h"
#include "mixer_ui/device_queue.h"
#include "tests/ui/tonebox/device_values.h"
#include "tests/ui/tonebox/mixer_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;

constexpr AudioChannel kInput = AudioChannel::kInput;
constexpr AudioChannel kEarphone = AudioChannel::kEarphone;
constexpr AudioChannel kMic = AudioChannel::kMic;

TEST(MixerMonitor, EnablesTheHeadsetRowsWhenAHeadsetAppearsAndDisablesThemWhenItGoes) {
  MixerRig rig(0);
  rig.store.WriteValue("", "HeadPhonemute", 0);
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
  EXPECT_FALSE(view.Of(kMic).slider_enabled);  // still muted from the first run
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

// How many requests the simulated parts of `sim` keep a record of.
size_t RequestsKept(const devsim::SimAudioMachine& sim) {
  size_t kept = 0;
  if (sim.xu) kept += sim.xu->Exchanges().size();
  if (sim.registers) kept += sim.registers->Log().size();
  if (sim.product_xu) kept += sim.product_xu->Exchanges().size();
  if (sim.module) kept += sim.module->Frames().size();
  if (sim.mcu_audio) kept += sim.mcu_audio->ReadRegisters().size();
  if (sim.machine) kept += sim.machine->trace->Exchanges().size();
  return kept;
}

// The simulated device of a window that stays open for hours keeps no record of the requests
// it answers: such a record grew the idle window's memory by about 1 KiB a second.
TEST(MixerMonitor, ManyCyclesOnTheWindowsSimulatedDeviceLeaveNoRecordBehind) {
  for (int type : {0, 1, 3, 6}) {
    MixerRig rig(type, false);
    rig.core->Start();
    rig.monitor->Initialize();
    for (int cycle = 0; cycle < 50; ++cycle) rig.monitor->RunCycle();
    EXPECT_EQ(RequestsKept(rig.sim()), 0u) << "type " << type;
  }
}

TEST(MixerMonitor, ThreadStopsPromptlyAndIsJoined) {
  MixerRig rig(0);
  rig.core->Start();
  mixer::RealStopWaiter waiter;
  mixer::MixerMonitor monitor(*rig.core, waiter);
  {
    mixer::MonitorThread thread(monitor, waiter);
    thread.Start();
    thread.Stop();   // cuts the one-second wait short
    thread.Start();  // no second start after a stop
  }
  EXPECT_TRUE(waiter.StopRequested());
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

}  // namespace
}  // namespace tonebox_test
