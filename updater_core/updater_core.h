#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "firmware/updater_context.h"
#include "firmware/updater_session.h"
#include "platform/debug_sink.h"
#include "platform/device_session.h"
#include "platform/ui_thread.h"
#include "updater_core/core_view.h"
#include "updater_core/engineering.h"
#include "updater_core/notice_gate.h"
#include "updater_core/updater_actions.h"
#include "updater_settings/settings_store.h"
#include "updater_settings/updater_options.h"
#include "words/language.h"

namespace updater_core {

// What the updater needs around it.
struct UpdaterCoreParts {
  platform::UiThread& ui;                  // the window's thread: posted work and timers
  ViewTarget& target;                      // the window's controls
  BoxPresenter& presenter;                 // the window's message boxes
  UpdaterEvents& events;                   // the ends of refreshes and workers
  platform::DeviceSession& session;        // the device, shared with other programs
  updater_settings::SettingsStore& store;  // the user's settings
  platform::DebugSink& debug;              // the debug trace
  std::string directory = ".";             // the firmware images and setting.cfg
  WindowTimings timings{};                 // the notice, wait and frame intervals
  const words::Language& language = words::English();  // the window's language
};

// burnbox's logic behind its window: the refresh and its timers, the Update command with its
// wait, the workers and their end, the hot-plug notices and the engineering panel's commands.
// It owns the updater's context and lives on the window's thread: every action and notice
// comes in there, the refresh and every long command run on the worker thread, and a worker's
// end is posted back to the window's thread. What it shows goes to the window as plain
// changes (ViewChanges) through its view.
class UpdaterCore final : public UpdaterActions {
 public:
  explicit UpdaterCore(UpdaterCoreParts parts);
  ~UpdaterCore() override;
  UpdaterCore(const UpdaterCore&) = delete;
  UpdaterCore& operator=(const UpdaterCore&) = delete;

  // The window's initialisation: reads setting.cfg, fills the device IDs and the area
  // controls, disables the commands that need a device, and refreshes.
  void Start();
  // The refresh: run on the worker thread, as its flash reads take long on a real device;
  // OnRefreshFinished tells its end. Held back while a worker or a refresh runs.
  void Refresh();
  // The device arrival and removal notices.
  void OnArrival();
  void OnRemoval();
  // Before the window goes away: no worker is kept waiting and the running one is waited for.
  void Shutdown();
  // A signal asks the program to end: when nothing is written to the device it ends at once
  // (true); during an update or burn the running pass finishes, no further pass starts, the
  // window says so and asks to end when the worker is done (OnProgramEndRequested).
  bool StopForSignal(const std::string& signal_name);
  bool stopped_by_signal() const { return !stop_signal_.empty(); }

  // UpdaterActions
  void Update() override;
  void OpenDevice() override { Refresh(); }
  void DeviceIdsEdited(uint32_t vendor_id, uint32_t product_id) override;
  void Write(const engineering::AccessInputs& inputs) override;
  void Read(const engineering::AccessInputs& inputs) override;
  void SetGpio(const engineering::AccessInputs& inputs) override;
  void GetHdmiInfo() override;
  void GetFwVersion() override;
  void GetId() override;
  void BurnFileChosen(const std::string& path, const std::string& shown) override;
  void DumpFileChosen(const std::string& path, const std::string& shown) override;
  void UsbBurn() override;
  void McuBurn() override;
  void Dump() override;
  void AreasChosen(const updater_settings::BurnAreaSelection& areas) override;
  bool Ok() override;
  bool Cancel() override;

  // A worker runs, the Update command waits, or a refresh runs.
  bool busy() const { return gate_.busy(); }
  firmware::UpdaterContext& context() { return ctx_; }
  CoreView& view() { return view_; }
  platform::DeviceSession& session() { return session_; }

 private:
  void ShowAreaSelection(const updater_settings::BurnAreaSelection& areas);
  // What setting.cfg says in a way the updater reads differently, for the message line.
  std::string SettingsWarningsLine() const;
  void SetUpPanel(const firmware::RefreshResult& result);
  void ShowNoDevicePanel();
  void ApplyIdFields();
  void Answer(const NoticeGate::Action& action);
  // Busy with an update, burn or dump on the worker thread, the message line emptied.
  void BeginWorkerJob();
  void BeginBusy();
  void EndBusy();
  void SetPanelEnabled(bool enabled);
  // The worker (started or refused) has ended: posted by it to the window's thread.
  void OnWorkerEnded();
  void FinishRefresh();
  void FinishWorker();
  void OnUpdateWaitOver();
  bool RequireDevice();
  void ShowError(const char* text);
  uint8_t ChosenIndex(int chosen, int& kept) const;
  void ReleaseDevice();
  void WriteHeld(const engineering::AccessInputs& inputs);
  void ReadHeld(const engineering::AccessInputs& inputs);
  // Shows a failed Write, Read or Set GPIO command in the status line; a success leaves it.
  void ShowAccessFailure(const engineering::PanelAnswer& answer);
  // The dump, on the worker thread with the device held.
  void DumpHeld();
  // Runs `work` on the worker thread with the device held (a long hold for writes and dumps);
  // a device that cannot be held is said in the message line and `work` does not run.
  void RunHeld(bool long_hold, std::function<void()> work);
  void HeldWork(bool long_hold, const std::function<void()>& work);
  // On the window's thread, for the panel's single reports: takes and gives back the device.
  bool TakeDevice(bool long_hold);
  void GiveDevice();
  // After a hold: takes the session's backends; false (with the window told) when another
  // program changed the device since the window read it, for any work but a refresh.
  bool TakeUpBackends();
  // Reads the device again after another program changed it.
  void RereadChangedDevice();
  // The words for a device that could not be held.
  void ShowHoldFailure(platform::DeviceLockStatus status, const std::string& error);
  // An update that could not start gives its commands back.
  void GiveBackUpdateCommands();

  UpdaterEvents& events_;
  platform::DeviceSession& session_;
  platform::DeviceBackends backends_;  // as the session gave them at the last hold
  updater_settings::SettingsStore& store_;
  platform::DebugSink& debug_;
  WindowTimings timings_;
  const words::Language& language_;
  // setting.cfg as last read: the context's settings, and the view's for the texts it replaces.
  updater_settings::Settings settings_;
  CoreView view_;
  firmware::UpdaterContext ctx_;
  NoticeGate gate_;
  std::unique_ptr<platform::UiTimer> refresh_timer_;
  std::unique_ptr<platform::UiTimer> update_wait_;
  // What the worker slot runs: the refresh, or an update, dump or reading.
  enum class Job { kNone, kRefresh, kWorker };
  Job job_ = Job::kNone;
  bool shut_down_ = false;   // the window is going: no more refreshes or commands
  std::string stop_signal_;  // the signal that stopped the running work (empty: none)
  bool long_work_ = false;   // the running worker writes the device or dumps it
  std::atomic<bool> device_changed_{false};  // the last hold found the device changed
  bool reread_after_change_ = false;         // the running refresh follows such a change
  uint32_t vendor_id_ = 0;                   // the panel's device ID fields
  uint32_t product_id_ = 0;
  std::string dump_target_;                 // the file the panel's dump is to replace
  firmware::RefreshResult refresh_result_;  // written by the refresh's thread before it ends
  int gpio_pin_index_ = 0;
  int gpio_direction_index_ = 0;
  platform::OwnedPoster poster_;  // the core may be gone when its posted work comes
};

}  // namespace updater_core
