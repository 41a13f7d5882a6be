/*
 * Puts the whole mixer program together around a simulated audio device, and takes it down again.
 * The constructor writes the plug state into a folder, opens the session on it, then moves session
 * and settings store into the app, keeping plain pointers so tests can still reach both. One
 * virtual clock serves the session and both waiters. After an action a test calls Settle() before
 * it looks at the window, since the device's answers come back through the event loop.
 */
#include "tests/ui/tonebox/window_rig.h"

#include <QCoreApplication>
#include <QDir>

#include "audio/hid_identities.h"
#include "desktop/settings_store.h"
#include "devsim/sim_plug_state.h"
#include "mixer_core/mixer_settings.h"

namespace tonebox_test {

WindowRig::WindowRig(int type, WindowRigOptions options) {
  if (options.sim_dir.empty()) {
    folder_ = std::make_unique<testing_support::TempDir>();
    sim_dir_ = folder_->path();
  } else {
    sim_dir_ = options.sim_dir;
  }
  std::string error;
  // A constructor can't use ASSERT macros, which return from the function, so a failure is
  // recorded and construction goes on.
  if (!devsim::WriteSimPlugged(sim_dir_, options.plugged, error)) ADD_FAILURE() << error;

  devsim::SimAudioSessionOptions session_options;
  session_options.keep_request_records = true;  // some tests look at what the device was asked
  session_options.type = type;
  session_options.sim_dir = sim_dir_;
  session_options.clock = clock_;
  // The simulated bridge answers to the product's own identity, the last one tried.
  session_options.vendor_id = audio::AudioHidIdentities()[1].vendor_id;
  session_options.product_id = audio::AudioHidIdentities()[1].product_id;
  auto session = devsim::SimAudioSession::Open(std::move(session_options), error);
  EXPECT_TRUE(session) << error;
  // Taken before the move below empties the unique_ptr; it points into what the app then holds, so
  // it must not be used once app_ is gone.
  session_ = session.get();

  mixer::MixerAppParts parts;
  parts.session = std::move(session);
  parts.device_options.waiter = library_waiter_;
  if (options.ini_store) {
    parts.store =
        std::make_unique<desktop::SettingsStore>(mixer::kSettingsFolder, mixer::kSettingsFile);
  } else {
    parts.store = std::make_unique<updater_settings::MemorySettingsStore>();
  }
  store_ = parts.store.get();
  parts.setting_directory = sim_dir_;
  parts.device_waiter = std::make_unique<mixer::StopWaiter>(clock_);
  parts.monitor_waiter = std::make_unique<mixer::StopWaiter>(clock_);
  parts.monitor_thread = false;
  app_ = std::make_unique<mixer::MixerApp>(std::move(parts));
}

WindowRig::~WindowRig() {
  app_->window().close();
  app_->Shutdown();
  // Delivers what closing and shutdown posted while app_ still exists; the members are destroyed
  // only after this body.
  QCoreApplication::processEvents();
}

void WindowRig::Settle() {
  // Events handled in the first round may queue new device work; the second round runs that and
  // shows its views.
  for (int round = 0; round < 2; ++round) {
    app_->queue().WaitUntilIdle();
    QCoreApplication::processEvents();
  }
}

skin::CCustomDrawSliderCtrl* WindowRig::Slider(audio::AudioChannel channel) {
  return qobject_cast<skin::CCustomDrawSliderCtrl*>(Control(mixer::TraitsOf(channel).slider_id));
}

skin::CImageButton* WindowRig::Button(audio::AudioChannel channel) {
  return qobject_cast<skin::CImageButton*>(Control(mixer::TraitsOf(channel).button_id));
}

void WindowRig::SaveScreenshot(const QString& name) {
  const QString folder = qEnvironmentVariable("CAPTOOLS_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  EXPECT_TRUE(
      window().grab().save(QDir(folder).filePath(QStringLiteral("tonebox-%1.png").arg(name))));
}

}  // namespace tonebox_test
