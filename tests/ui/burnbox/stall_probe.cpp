// burnbox_ui_stall_probe: runs complete simulated updates in burnbox's window and reports the
// longest time its UI thread went without turning its event loop. A zero-interval timer fires
// at every turn; the longest gap between two firings, from the Update click to the worker's
// end, is the figure. Run by scripts/measure-burnbox-ui.sh; no test asserts on it.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "desktop/device_notifier.h"
#include "devsim/sim_bridge_session.h"
#include "devsim/sim_plug_state.h"
#include "devsim/synthetic_images.h"
#include "platform/debug_sink.h"
#include "updater_settings/settings_store.h"
#include "updater_ui/burnbox_window.h"

namespace {

enum class SimTime { kVirtual, kRealTime };

namespace fs = std::filesystem;

// Answers every box at once, as a user who clicks OK without delay.
class AnsweringPresenter final : public updater_ui::MessagePresenter {
 public:
  void ShowMessage(updater_texts::MessageKind, const QString&, const QString&) override {}
  bool AskToProceed(updater_texts::MessageKind, const QString&, const QString&) override {
    return true;
  }
  void ShowAbout(const QString&, const QString&) override {}
  std::optional<QString> ChooseBurnFile() override { return std::nullopt; }
  std::optional<QString> ChooseDumpFile() override { return std::nullopt; }
};

struct Measurement {
  bool passed = false;
  qint64 update_ms = 0;
  qint64 longest_gap_ms = 0;
  qint64 longest_gap_end_ms = 0;  // when the longest gap ended, from the click
  long turns = 0;
  qint64 measured_ms = 0;  // the update, its end and the re-plug after it
};

// `mcu_size`: the MCU image's length (its blocks set how long the MCU update takes).
Measurement MeasureUpdate(const fs::path& work, SimTime time, uint32_t mcu_size) {
  const fs::path images = work / "images";
  const fs::path sim = work / (time == SimTime::kRealTime ? "sim-real" : "sim-virtual");
  fs::create_directories(images);
  devsim::SyntheticFlashOptions usb;
  usb.version = "1.0.3.0";
  devsim::WriteImageFile((images / "firmware.hex").string(), devsim::MakeSyntheticFlashImage(usb));
  devsim::SyntheticMcuOptions mcu;
  mcu.major = 0x01;
  mcu.minor = 0x06;
  mcu.size = mcu_size;
  devsim::WriteImageFile((images / "mcu.bin").string(), devsim::MakeSyntheticMcuImage(mcu));

  std::string error;
  devsim::SimBridgeSessionOptions sim_options;
  sim_options.profile = *devsim::FindSimProfile("usb3");
  sim_options.sim_dir = sim.string();
  sim_options.vendor_id = 0x1E4E;
  sim_options.product_id = 0x7101;
  sim_options.real_time = time == SimTime::kRealTime;
  auto host = devsim::SimBridgeSession::Open(std::move(sim_options), error);
  Measurement result;
  if (!host) {
    std::fprintf(stderr, "burnbox_ui_stall_probe: %s\n", error.c_str());
    return result;
  }
  updater_settings::MemorySettingsStore store;
  platform::NullDebugSink debug;
  AnsweringPresenter presenter;
  updater_ui::BurnboxWindowOptions options;
  options.directory = images.string();
  updater_ui::BurnboxWindow window(*host, store, debug, options, &presenter);
  window.SetDeviceNotifier(std::make_unique<desktop::DeviceNotifier>(host->Watch()));
  window.show();
  QEventLoop until_refreshed;
  QObject::connect(&window, &updater_ui::BurnboxWindow::RefreshFinished, &until_refreshed,
                   &QEventLoop::quit);
  window.Start();
  until_refreshed.exec();

  QElapsedTimer clock;
  qint64 last = 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    if (now - last > result.longest_gap_ms) {
      result.longest_gap_ms = now - last;
      result.longest_gap_end_ms = now;
    }
    last = now;
    ++result.turns;
  });
  QEventLoop until_end;
  QObject::connect(&window, &updater_ui::BurnboxWindow::WorkerFinished, &until_end,
                   [&](firmware::UpdateOutcome outcome) {
                     result.passed = outcome == firmware::UpdateOutcome::kPassed;
                     result.update_ms = clock.elapsed();
                     until_end.quit();
                   });
  clock.start();
  probe.start();
  QTimer::singleShot(0, &window, [&window] { window.core().Update(); });
  // An update that does not end within ten minutes is a failure, not a figure.
  QTimer::singleShot(600000, &until_end, &QEventLoop::quit);
  until_end.exec();
  // The measurement goes on past the update's end, through the re-plug a user does next: the
  // removal, the refresh that finds no device, the arrival and the refresh that reads the new
  // versions. It counts until the last of them.
  const auto replug = [&](bool plugged) {
    QEventLoop until_refreshed_again;
    QObject::connect(&window, &updater_ui::BurnboxWindow::RefreshFinished, &until_refreshed_again,
                     &QEventLoop::quit);
    std::string plug_error;
    devsim::WriteSimPlugged(sim.string(), plugged, plug_error);
    QTimer::singleShot(30000, &until_refreshed_again, &QEventLoop::quit);
    until_refreshed_again.exec();
  };
  replug(false);
  replug(true);
  QEventLoop settle;
  QTimer::singleShot(200, &settle, &QEventLoop::quit);
  settle.exec();
  probe.stop();
  result.measured_ms = clock.elapsed();
  return result;
}

void Report(const char* name, const Measurement& m) {
  std::printf(
      "%-22s ui-stall-max-ms %lld  (ending %lld ms after the click; update %s in %lld ms; "
      "measured through the re-plug until %lld ms, %ld event-loop turns)\n",
      name, static_cast<long long>(m.longest_gap_ms), static_cast<long long>(m.longest_gap_end_ms),
      m.passed ? "passed" : "FAILED", static_cast<long long>(m.update_ms),
      static_cast<long long>(m.measured_ms), m.turns);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const fs::path work =
      fs::temp_directory_path() /
      ("burnbox-stall-probe-" + std::to_string(QCoreApplication::applicationPid()));
  fs::remove_all(work);
  // Virtual time: the device answers as fast as it can, so the workers' reports come as a flood.
  // The largest MCU application (896 blocks per pass).
  const Measurement fast = MeasureUpdate(work, SimTime::kVirtual, 0x1C000);
  Report("virtual-time update", fast);
  std::fflush(stdout);
  // Real time: the waits of a real device, as `burnbox --simulate` runs them.
  // An MCU image as make-sim-images writes it (96 blocks per pass), about ten seconds.
  const Measurement paced = MeasureUpdate(work, SimTime::kRealTime, 0x3000);
  Report("real-time update", paced);
  fs::remove_all(work);
  return fast.passed && paced.passed ? 0 : 1;
}
