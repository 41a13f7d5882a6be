#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devsim/sim_audio_session.h"
#include "devsim/sim_plug_state.h"
#include "mixer_core/audio_device.h"
#include "mixer_core/mixer_core.h"
#include "mixer_core/mixer_monitor.h"
#include "tests/support/audio_fixture.h"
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
  explicit MixerRig(int type, std::vector<devsim::ExchangeFault> faults = {}) {
    devsim::SimAudioSessionOptions options;
    options.faults = std::move(faults);
    options.keep_request_records = true;  // some tests look at what the device was asked
    options.type = type;
    options.sim_dir = folder.path() + "/sim";
    options.clock = clock;
    // The simulated bridge answers to the last identity tried, the product's own.
    options.vendor_id = testing_support::kTestIdentities.back().vendor_id;
    options.product_id = testing_support::kTestIdentities.back().product_id;
    std::string error;
    session = devsim::SimAudioSession::Open(options, error);
    EXPECT_TRUE(session) << error;
    mixer::AudioDeviceOptions device_options;
    device_options.waiter = library_waiter;
    device_options.identities.assign(testing_support::kTestIdentities.begin(),
                                     testing_support::kTestIdentities.end());
    device = std::make_unique<mixer::AudioDevice>(*session, device_options);
    core = std::make_unique<mixer::MixerCore>(
        mixer::MixerCoreParts{*device, store, core_waiter, sink, folder.path()});
    monitor = std::make_unique<mixer::MixerMonitor>(*core, monitor_waiter);
  }

  devsim::SimAudioMachine& sim() { return session->Machine(); }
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
  std::unique_ptr<devsim::SimAudioSession> session;
  std::unique_ptr<mixer::AudioDevice> device;
  updater_settings::MemorySettingsStore store;
  mixer::StopWaiter core_waiter{clock};
  mixer::StopWaiter monitor_waiter{clock};
  RecordingViewSink sink;
  std::unique_ptr<mixer::MixerCore> core;
  std::unique_ptr<mixer::MixerMonitor> monitor;
};

}  // namespace tonebox_test
