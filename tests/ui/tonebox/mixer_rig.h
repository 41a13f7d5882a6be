#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/sim_plug_state.h"
#include "mixer_ui/audio_device.h"
#include "mixer_ui/mixer_core.h"
#include "mixer_ui/mixer_monitor.h"
#include "tests/unit/audio_fixture.h"
#include "updater_settings/settings_store.h"

namespace tonebox_test {

// Keeps every view the mixer sent.
class RecordingViewSink final : public mixer::ViewSink {
 public:
  void Show(const mixer::MixerView& view) override {
    std::lock_guard lock(mutex_);
    views_.push_back(view);
  }
  size_t count() const {
    std::lock_guard lock(mutex_);
    return views_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<mixer::MixerView> views_;
};

// The mixer's logic on one simulated variant, in virtual time: the device's state folder (with
// its plugged state) and setting.cfg live in a fresh temporary folder, the user's settings in
// memory. The monitor is run cycle by cycle by the test.
struct MixerRig {
  // `keep_records`: the simulated parts keep every request for the test to look at (the
  // window's own device keeps none).
  explicit MixerRig(int type, bool keep_records = true) {
    mixer::SimulatedDeviceOptions options;
    options.type = type;
    options.sim_dir = folder.path() + "/sim";
    options.clock = clock;
    options.waiter = library_waiter;
    options.identities.assign(testing_support::kTestIdentities.begin(),
                              testing_support::kTestIdentities.end());
    options.keep_request_records = keep_records;
    std::string error;
    device = std::make_unique<mixer::SimulatedAudioDevice>(options, error);
    EXPECT_EQ(error, "");
    core = std::make_unique<mixer::MixerCore>(
        mixer::MixerCoreParts{*device, store, core_waiter, sink, folder.path()});
    monitor = std::make_unique<mixer::MixerMonitor>(*core, monitor_waiter);
  }

  devsim::SimAudioMachine& sim() { return device->Machine(); }
  std::string sim_dir() const { return folder.path() + "/sim"; }
  mixer::MixerView View() { return core->Model().view; }
  const mixer::ChannelControls& Row(const mixer::MixerView& view, audio::AudioChannel channel) {
    return view.Of(channel);
  }

  void SetPlugged(bool plugged) {
    std::string error;
    ASSERT_TRUE(devsim::WriteSimPlugged(sim_dir(), plugged, error)) << error;
  }
  void WriteSettingCfg(const std::string& text) {
    std::ofstream(folder.path() + "/setting.cfg", std::ios::binary) << text;
  }
  std::optional<uint32_t> Stored(std::string_view name) { return store.ReadValue("", name); }

  testing_support::TempDir folder;
  std::shared_ptr<platform::VirtualClock> clock = std::make_shared<platform::VirtualClock>();
  std::shared_ptr<testing_support::ScriptedWorkerWaiter> library_waiter =
      std::make_shared<testing_support::ScriptedWorkerWaiter>();
  std::unique_ptr<mixer::SimulatedAudioDevice> device;
  updater_settings::MemorySettingsStore store;
  mixer::ClockStopWaiter core_waiter{clock};
  mixer::ClockStopWaiter monitor_waiter{clock};
  RecordingViewSink sink;
  std::unique_ptr<mixer::MixerCore> core;
  std::unique_ptr<mixer::MixerMonitor> monitor;
};

}  // namespace tonebox_test
