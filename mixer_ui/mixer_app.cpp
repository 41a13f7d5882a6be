/*
 * Connects the window, the mixer logic, the monitor and the device queue, and runs their start and
 * shutdown. Window actions and device notices become queue entries that call the core, so the UI
 * thread only posts work while the window is in use.
 */
#include "mixer_ui/mixer_app.h"

namespace mixer {
namespace {

// Queue slots of the device notices; the sliders use their channel numbers.
constexpr int kArrivalSlot = 100;
// Separate slots keep a removal from replacing a waiting arrival, and both lie clear of the
// channel numbers 0 to 2.
constexpr int kRemovalSlot = 101;

}  // namespace

MixerApp::MixerApp(MixerAppParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
  if (!parts_.device_waiter) parts_.device_waiter = std::make_unique<StopWaiter>();
  if (!parts_.monitor_waiter) parts_.monitor_waiter = std::make_unique<StopWaiter>();
  device_ = std::make_unique<AudioDevice>(*parts_.session, parts_.device_options);
  window_ = std::make_unique<MixerWindow>();
  core_ =
      std::make_unique<MixerCore>(MixerCoreParts{*device_, *parts_.store, *parts_.device_waiter,
                                                 *window_, parts_.setting_directory, language_});
  monitor_ = std::make_unique<MixerMonitor>(*core_, *parts_.monitor_waiter);
  monitor_thread_ = std::make_unique<MonitorThread>(*monitor_, *parts_.monitor_waiter);
  queue_ = std::make_unique<DeviceQueue>();
  actions_ = std::make_unique<QueuedMixerActions>(*queue_, *core_);
  window_->SetActions(actions_.get());
  if (parts_.notifier) {
    connect(parts_.notifier.get(), &desktop::DeviceNotifier::Arrived, this,
            &MixerApp::DeviceArrived);
    connect(parts_.notifier.get(), &desktop::DeviceNotifier::Removed, this,
            &MixerApp::DeviceRemoved);
  }
}

MixerApp::~MixerApp() {
  Shutdown();
}

void MixerApp::Start() {
  window_->show();
  queue_->Post([this] {
    core_->Start();
    // Started from within the queued work, so the monitor's first cycle cannot begin before
    // core_->Start has returned.
    if (parts_.monitor_thread) monitor_thread_->Start();
  });
}

void MixerApp::DeviceArrived() {
  queue_->PostReplacing(kArrivalSlot, [this] { core_->OnDeviceArrival(); });
}

void MixerApp::DeviceRemoved() {
  queue_->PostReplacing(kRemovalSlot, [this] { core_->OnDeviceRemoval(); });
}

void MixerApp::Shutdown() {
  // The destructor calls this again after an explicit Shutdown, and the exit work must be queued
  // only once.
  if (shut_down_) return;
  shut_down_ = true;
  window_->SetActions(nullptr);
  if (parts_.notifier) parts_.notifier->disconnect(this);
  // If the start work is still queued, its later call to the monitor thread's Start does nothing,
  // since the thread already counts as stopped.
  monitor_thread_->Stop();
  // Cuts short the waits of work still queued, so the exit work posted behind it is reached
  // sooner.
  parts_.device_waiter->RequestStop();
  queue_->Post([this] { core_->OnExit(); });
  queue_->Stop();
}

}  // namespace mixer
