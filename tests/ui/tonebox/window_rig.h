#pragma once

#include <QString>
#include <memory>
#include <string>

#include "devsim/audio_variants.h"
#include "devsim/sim_audio_session.h"
#include "mixer_ui/mixer_app.h"
#include "skin/custom_draw_slider.h"
#include "skin/image_button.h"
#include "tests/support/audio_fixture.h"
#include "updater_settings/settings_store.h"

namespace tonebox_test {

// How a window rig is set up.
struct WindowRigOptions {
  bool plugged = true;
  // The user's settings in the real INI store (under the test's configuration folder) instead
  // of memory.
  bool ini_store = false;
  // The simulated device's state folder; empty: a fresh one. setting.cfg lives there too.
  std::string sim_dir;
};

// The whole mixer program on one simulated variant: the window under the offscreen platform,
// the device thread, virtual time for every wait, no monitor thread (the test runs the
// monitor's cycles) and no device notifier (the test gives the notices).
class WindowRig {
 public:
  explicit WindowRig(int type, WindowRigOptions options = {});
  ~WindowRig();

  // Lets the device thread finish what was queued and shows the views it sent.
  void Settle();

  mixer::MixerApp& app() { return *app_; }
  mixer::MixerWindow& window() { return app_->window(); }
  devsim::SimAudioMachine& sim() { return session_->Machine(); }
  updater_settings::SettingsStore& store() { return *store_; }
  const std::string& sim_dir() const { return sim_dir_; }
  // How the library's calls wait for their workers (scripted: time-outs on demand).
  testing_support::ScriptedWorkerWaiter& library_waiter() { return *library_waiter_; }
  platform::VirtualClock& clock() { return *clock_; }

  QWidget* Control(int id) { return window().Control(id); }
  skin::CCustomDrawSliderCtrl* Slider(audio::AudioChannel channel);
  skin::CImageButton* Button(audio::AudioChannel channel);

  // Saves the window as tonebox-<name>.png in the screenshot folder (when one is set).
  void SaveScreenshot(const QString& name);

 private:
  std::unique_ptr<testing_support::TempDir> folder_;
  std::string sim_dir_;
  std::shared_ptr<platform::VirtualClock> clock_ = std::make_shared<platform::VirtualClock>();
  std::shared_ptr<testing_support::ScriptedWorkerWaiter> library_waiter_ =
      std::make_shared<testing_support::ScriptedWorkerWaiter>();
  devsim::SimAudioSession* session_ = nullptr;
  updater_settings::SettingsStore* store_ = nullptr;
  std::unique_ptr<mixer::MixerApp> app_;
};

}  // namespace tonebox_test
