// The tonebox window started on a recording of itself shows the values it showed when the
// recording was made, without a device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <array>
#include <filesystem>

#include "apps/device_session/audio_session.h"
#include "mixer_core/mixer_view.h"
#include "mixer_core/stop_waiter.h"
#include "mixer_ui/mixer_app.h"
#include "skin/custom_draw_slider.h"
#include "updater_settings/settings_store.h"
#include "vendorlib/library_adapter.h"

namespace {

namespace fs = std::filesystem;
using Values = std::array<int, 3>;

// Starts the mixer program on `session` with the monitor's cycles left out, lets the start
// finish, and returns the three sliders' positions.
Values RunWindow(std::unique_ptr<platform::DeviceSession> session, const fs::path& settings) {
  auto clock = std::make_shared<platform::VirtualClock>();
  mixer::MixerAppParts parts;
  parts.session = std::move(session);
  parts.device_options.waiter = std::make_shared<vendorlib::StretchedWorkerWaiter>(20);
  parts.store = std::make_unique<updater_settings::MemorySettingsStore>();
  parts.setting_directory = settings;
  parts.device_waiter = std::make_unique<mixer::StopWaiter>(clock);
  parts.monitor_waiter = std::make_unique<mixer::StopWaiter>(clock);
  parts.monitor_thread = false;
  mixer::MixerApp app(std::move(parts));
  app.Start();
  for (int round = 0; round < 2; ++round) {
    app.queue().WaitUntilIdle();
    QCoreApplication::processEvents();
  }
  Values values{};
  const audio::AudioChannel channels[] = {
      audio::AudioChannel::kInput, audio::AudioChannel::kEarphone, audio::AudioChannel::kMic};
  for (size_t i = 0; i < values.size(); ++i) {
    auto* slider = qobject_cast<skin::CCustomDrawSliderCtrl*>(
        app.window().Control(mixer::TraitsOf(channels[i]).slider_id));
    values[i] = slider != nullptr ? slider->value() : -1;
  }
  app.window().close();
  app.Shutdown();
  QCoreApplication::processEvents();
  return values;
}

TEST(ToneboxReplayWindow, ShowsTheRecordedValues) {
  const fs::path dir = fs::temp_directory_path() / ("tonebox-replay-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  app_session::SessionOptions recording;
  recording.simulate = true;
  recording.profile = "type0";
  recording.sim_dir = (dir / "sim").string();
  recording.record_file = (dir / "window.pcapng").string();
  std::string error;
  auto recorded_session =
      app_session::OpenMixerSession(recording, {}, app_session::SimTime::kVirtual, error);
  ASSERT_TRUE(recorded_session) << error;
  const Values recorded = RunWindow(std::move(recorded_session), dir);

  app_session::SessionOptions replaying;
  replaying.replay_file = recording.record_file;
  // As the window opens it (real time): the end of the recording is a device that has gone.
  auto replay_session =
      app_session::OpenMixerSession(replaying, {}, app_session::SimTime::kRealTime, error);
  ASSERT_TRUE(replay_session) << error;
  EXPECT_FALSE(replay_session->Watch()->Fd() >= 0);
  const Values replayed = RunWindow(std::move(replay_session), dir);
  EXPECT_EQ(replayed, recorded);
  EXPECT_NE(recorded, (Values{0, 0, 0}));
  fs::remove_all(dir);
}

}  // namespace
