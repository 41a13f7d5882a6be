#pragma once

#include <QObject>
#include <filesystem>
#include <memory>

#include "desktop/device_notifier.h"
#include "desktop/qt_language.h"
#include "mixer_core/audio_device.h"
#include "mixer_core/device_queue.h"
#include "mixer_core/mixer_actions.h"
#include "mixer_core/mixer_core.h"
#include "mixer_core/mixer_monitor.h"
#include "mixer_core/stop_waiter.h"
#include "mixer_ui/mixer_window.h"
#include "updater_settings/settings_store.h"

namespace mixer {

// What the mixer program is made of. The defaults are those of the real program; tests swap in
// a simulated device, settings in memory and waits in virtual time.
struct MixerAppParts {
  // The device session the program chose (the real machine or the simulated device); required.
  std::unique_ptr<platform::DeviceSession> session;
  AudioDeviceOptions device_options;
  std::unique_ptr<updater_settings::SettingsStore> store;
  std::filesystem::path setting_directory = ".";
  // The device thread's and the monitor's fixed waits; null: real time.
  std::unique_ptr<StopWaiter> device_waiter;
  std::unique_ptr<StopWaiter> monitor_waiter;
  // False: the monitor gets no thread of its own (tests run its cycles).
  bool monitor_thread = true;
  // Device arrival and removal notices; may be null.
  std::unique_ptr<desktop::DeviceNotifier> notifier;
};

// The mixer program: the window on the UI thread, the device thread that runs all of the
// window's device work in order, and the monitor on its own thread. The UI thread never waits
// for the device while the window is open.
class MixerApp : public QObject {
  Q_OBJECT

 public:
  explicit MixerApp(MixerAppParts parts, QObject* parent = nullptr);
  // Shuts down (Shutdown) when that has not happened yet.
  ~MixerApp() override;

  // Shows the window and queues the start: detection, then the monitor's thread.
  void Start();
  // The program ends: stops the monitor and joins its thread, sends the exit work (the exit
  // notice of the HID variant) after everything still queued, and joins the device thread.
  // The window should be closed by then; this may wait for the device.
  void Shutdown();

  // Device notices (also those of the notifier): queued for the device thread. A notice that
  // repeats one still waiting adds nothing.
  void DeviceArrived();
  void DeviceRemoved();

  MixerWindow& window() { return *window_; }
  MixerCore& core() { return *core_; }
  MixerMonitor& monitor() { return *monitor_; }
  DeviceQueue& queue() { return *queue_; }
  AudioDevice& device() { return *device_; }
  platform::DeviceSession& session() { return *parts_.session; }

 private:
  MixerAppParts parts_;
  desktop::QtLanguage language_;  // the titles' language
  std::unique_ptr<AudioDevice> device_;
  std::unique_ptr<MixerWindow> window_;
  std::unique_ptr<MixerCore> core_;
  std::unique_ptr<MixerMonitor> monitor_;
  std::unique_ptr<MonitorThread> monitor_thread_;
  std::unique_ptr<DeviceQueue> queue_;
  std::unique_ptr<QueuedMixerActions> actions_;
  bool shut_down_ = false;
};

}  // namespace mixer
