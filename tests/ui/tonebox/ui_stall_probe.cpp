// Measures how long the mixer's UI thread goes without turning its event loop, in real time,
// on the simulated device: while the monitor runs, while the device is re-detected after an
// unplug and a re-plug, and while the device stops answering in time. Not a test: it prints
// figures (scripts/measure-tonebox-ui.sh runs it).
#include <stdlib.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "audio/hid_identities.h"
#include "desktop/device_notifier.h"
#include "devsim/sim_audio_session.h"
#include "devsim/sim_plug_state.h"
#include "mixer_core/mixer_layout.h"
#include "mixer_ui/mixer_app.h"
#include "platform/clock.h"
#include "skin/custom_draw_slider.h"
#include "skin/image_button.h"
#include "updater_settings/settings_store.h"

namespace {

// The longest time between two turns of the event loop, seen by a timer that asks for a turn
// every few milliseconds.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ms_ = std::max(longest_ms_, clock_.restart()); });
  }
  void Reset() {
    longest_ms_ = 0;
    clock_.restart();
    timer_.start();
  }
  qint64 longest_ms() const { return longest_ms_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ms_ = 0;
};

void RunLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The mixer program on a simulated variant in real time, with its monitor thread and the
// simulated device's plug notices.
struct Program {
  Program(int type, const std::string& sim_dir) {
    devsim::SimAudioSessionOptions options;
    options.type = type;
    options.sim_dir = sim_dir;
    options.clock = std::make_shared<platform::RealClock>();
    options.vendor_id = audio::AudioHidIdentities()[1].vendor_id;
    options.product_id = audio::AudioHidIdentities()[1].product_id;
    std::string error;
    auto simulated = devsim::SimAudioSession::Open(std::move(options), error);
    if (!simulated) std::fprintf(stderr, "%s\n", error.c_str());
    device = simulated.get();
    mixer::MixerAppParts parts;
    parts.session = std::move(simulated);
    parts.store = std::make_unique<updater_settings::MemorySettingsStore>();
    parts.setting_directory = sim_dir;
    parts.notifier = std::make_unique<desktop::DeviceNotifier>(parts.session->Watch());
    app = std::make_unique<mixer::MixerApp>(std::move(parts));
    app->Start();
  }
  ~Program() {
    app->window().close();
    app->Shutdown();
  }

  devsim::SimAudioSession* device = nullptr;
  std::unique_ptr<mixer::MixerApp> app;
};

qint64 Measure(StallMeter& meter, int ms, const std::function<void()>& action) {
  meter.Reset();
  if (action) action();
  RunLoopFor(ms);
  return meter.longest_ms();
}

// One figure, with the window's title afterwards to show the state the scenario ended in.
void Report(const char* name, qint64 ms, mixer::MixerApp& app) {
  const auto* title = qobject_cast<const QLabel*>(app.window().Control(mixer::kTitleTextId));
  std::printf("ui-stall-max-ms %-24s %5lld   (then: %s)\n", name, static_cast<long long>(ms),
              title ? title->text().toUtf8().constData() : "?");
  std::fflush(stdout);
}

void SetPlugged(const std::string& sim_dir, bool plugged) {
  std::string error;
  if (!devsim::WriteSimPlugged(sim_dir, plugged, error))
    std::fprintf(stderr, "%s\n", error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  char pattern[] = "/tmp/tonebox_probe_XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (made == nullptr) return 1;
  const std::string root = made;
  ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  std::filesystem::create_directories(root + "/runtime");
  std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
  ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  QApplication application(argc, argv);
  StallMeter meter;

  {
    const std::string sim_dir = root + "/type0";
    SetPlugged(sim_dir, true);
    Program program(0, sim_dir);
    RunLoopFor(3000);  // detection with its settle delays, then the first monitor cycles
    Report("monitor-running", Measure(meter, 4000, nullptr), *program.app);
    Report("unplug-redetect", Measure(meter, 4500, [&] { SetPlugged(sim_dir, false); }),
           *program.app);
    Report("replug-detect-apply", Measure(meter, 4500, [&] { SetPlugged(sim_dir, true); }),
           *program.app);
  }
  {
    const std::string sim_dir = root + "/type2";
    SetPlugged(sim_dir, true);
    Program program(2, sim_dir);
    RunLoopFor(3000);
    devsim::SlowAnswers& slow = program.device->Machine().hid_chip->Slow();
    // Every answer comes after the library's time limits from now on; the user keeps working.
    const auto clock = std::make_shared<platform::RealClock>();
    mixer::MixerWindow& window = program.app->window();
    auto* slider = qobject_cast<skin::CCustomDrawSliderCtrl*>(window.Control(1000));
    auto* button = qobject_cast<skin::CImageButton*>(window.Control(1023));
    QTimer user;
    user.setInterval(150);
    int step = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
      if (++step % 4 == 0) {
        button->click();
      } else {
        slider->triggerAction(step % 2 ? QAbstractSlider::SliderSingleStepAdd
                                       : QAbstractSlider::SliderSingleStepSub);
      }
      window.update();
    });
    Report("device-not-answering",
           Measure(meter, 6000,
                   [&] {
                     slow.SetDelay(clock, 2000);
                     user.start();
                   }),
           *program.app);
    user.stop();
    slow.SetDelay(nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
