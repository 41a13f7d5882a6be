#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "desktop/device_notifier.h"
#include "desktop/qt_language.h"
#include "firmware/updater_context.h"
#include "firmware/updater_session.h"
#include "platform/device_session.h"
#include "updater_settings/settings_store.h"
#include "updater_settings/updater_options.h"
#include "updater_ui/engineering.h"
#include "updater_ui/engineering_panel.h"
#include "updater_ui/message_presenter.h"
#include "updater_ui/notice_gate.h"
#include "updater_ui/posting_view.h"

namespace updater_ui {

// The window's commands: the refresh and its timers, the Update command, the workers and
// their end, the hot-plug notices and the engineering panel's handlers. It owns the updater's
// context; the widgets only show what it and the workers report through the posting view.
class UpdaterController : public QObject {
  Q_OBJECT

 public:
  UpdaterController(ViewTarget& target, const EngineeringControls& panel,
                    platform::DeviceSession& session, MessagePresenter& presenter,
                    updater_settings::SettingsStore& store, platform::DebugSink& debug,
                    const std::string& directory, const WindowTimings& timings,
                    QObject* parent = nullptr);
  ~UpdaterController() override;

  // The window's initialisation: reads setting.cfg, fills the device IDs and the area
  // controls, disables the commands that need a device, and refreshes.
  void Start();
  // Takes the arrival and removal notices of `notifier`.
  void Watch(std::unique_ptr<desktop::DeviceNotifier> notifier);

  // The refresh ("Open Device"): run on the worker thread, as its flash reads take long on a
  // real device; RefreshFinished tells its end. Held back while a worker or a refresh runs.
  void Refresh();
  // The Update command.
  void Update();
  void OnArrival();
  void OnRemoval();

  // The hidden "Close" (OK: also stores the area choice) and the close commands (Cancel).
  // False while a worker runs: the window then stays open.
  bool Ok();
  bool Cancel();
  // Before the window goes away: no worker is kept waiting and the running one is waited for.
  void Shutdown();
  // A signal asks the program to end: when nothing is written to the device it ends at once
  // (true); during an update or burn the running pass finishes, no further pass starts, the
  // window says so and asks to end when the worker is done (ProgramEndRequested).
  bool StopForSignal(const std::string& signal_name);
  // Whether a signal stopped the running work.
  bool stopped_by_signal() const { return stop_signal_.size() > 0; }

  // The engineering panel's handlers.
  void Write();
  void Read();
  void SetGpio();
  void GetHdmiInfo();
  void GetFwVersion();
  void GetId();
  void ChooseBurnFile();
  void ChooseDumpFile();
  void UsbBurn();
  void McuBurn();
  void Dump();
  void AreaChanged();

  // A worker runs, the Update command waits, or a refresh runs.
  bool busy() const { return gate_.busy(); }
  firmware::UpdaterContext& context() { return ctx_; }
  PostingView& view() { return view_; }
  platform::DeviceSession& session() { return session_; }

 signals:
  void RefreshFinished(firmware::RefreshOutcome outcome);
  void WorkerFinished(firmware::UpdateOutcome outcome);
  // The refresh's port or mode message asked the program to end (after the user's OK).
  void ProgramEndRequested();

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
  // Watches the worker slot until the worker (started or refused) has ended.
  void WatchWorker();
  void OnWatchTick();
  void FinishRefresh();
  void FinishWorker();
  void OnUpdateWaitOver();
  bool RequireDevice();
  void ShowError(const char* text);
  engineering::AccessKind SelectedKind() const;
  uint8_t SelectedIndex(QComboBox* list, int& kept) const;
  void ReleaseDevice();
  void WriteHeld();
  void ReadHeld();
  // The dump, on the worker thread with the device held.
  void DumpHeld();
  // Runs `work` on the worker thread with the device held (a long hold for writes and dumps);
  // a device that cannot be held is said in the message line and `work` does not run.
  void RunHeld(bool long_hold, std::function<void()> work);
  // On the UI thread, for the panel's single reports: takes and gives back the device.
  bool TakeDevice(bool long_hold);
  void GiveDevice();
  // After a hold: takes the session's backends; false (with the window told) when another
  // program changed the device since the window read it, for any work but a refresh.
  bool TakeUpBackends();
  // Reads the device again after another program changed it.
  void RereadChangedDevice();
  // The words for a device that could not be held.
  void ShowHoldFailure(platform::DeviceLockStatus status, const std::string& error);

  const EngineeringControls& panel_;
  platform::DeviceSession& session_;
  platform::DeviceBackends backends_;  // as the session gave them at the last hold
  MessagePresenter& presenter_;
  updater_settings::SettingsStore& store_;
  platform::DebugSink& debug_;
  WindowTimings timings_;
  desktop::QtLanguage language_;
  // setting.cfg as last read: the context's settings, and the view's for the texts it replaces.
  updater_settings::Settings settings_;
  PostingView view_;
  firmware::UpdaterContext ctx_;
  NoticeGate gate_;
  std::unique_ptr<desktop::DeviceNotifier> notifier_;
  QTimer refresh_timer_;
  QTimer update_wait_;
  QTimer worker_watch_;
  // What the worker slot runs: the refresh, or an update, dump or reading.
  enum class Job { kNone, kRefresh, kWorker };
  Job job_ = Job::kNone;
  bool shut_down_ = false;   // the window is going: no more refreshes or commands
  std::string stop_signal_;  // the signal that stopped the running work (empty: none)
  bool long_work_ = false;   // the running worker writes the device or dumps it
  std::atomic<bool> device_changed_{false};  // the last hold found the device changed
  bool reread_after_change_ = false;         // the running refresh follows such a change
  std::string dump_target_;                  // the file the panel's dump is to replace
  firmware::RefreshResult refresh_result_;   // written by the refresh's thread before it ends
  mutable int gpio_pin_index_ = 0;
  mutable int gpio_direction_index_ = 0;
};

}  // namespace updater_ui
