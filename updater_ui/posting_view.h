#pragma once

#include <QObject>
#include <QTimer>
#include <deque>
#include <memory>
#include <mutex>

#include "desktop/qt_language.h"
#include "firmware/updater_view.h"
#include "updater_settings/settings.h"
#include "updater_texts/updater_texts.h"
#include "updater_ui/message_presenter.h"
#include "updater_ui/view_changes.h"

namespace updater_ui {

// Where the posting view puts what the updater shows: the window's widgets. Called on the UI
// thread only.
class ViewTarget {
 public:
  virtual ~ViewTarget() = default;
  virtual void ApplyChanges(const ViewChanges& changes) = 0;
};

// The updater's view for a window; the words it shows for what the updater reports come from
// updater_texts, and the texts setting.cfg may replace are read from `settings` as they are
// shown. Calls made on the UI thread (the refresh, the Update command, the engineering panel)
// reach the widgets at once. Calls from a worker thread never touch a widget: they are merged
// into the pending changes, which the UI thread applies at most once per frame, so a fast pass
// repaints at most once per frame whatever it reports. A message box asked for by a worker is
// shown by the UI thread, and the worker waits until the user has closed it.
class PostingView final : public QObject, public firmware::UpdaterView {
  Q_OBJECT

 public:
  PostingView(ViewTarget& target, MessagePresenter& presenter,
              const updater_settings::Settings& settings, int frame_ms, QObject* parent = nullptr);
  ~PostingView() override;

  // Applies the pending changes now (UI thread).
  void Flush();
  // From now on workers are not kept waiting: message boxes they wait for are answered as
  // closed (a confirmation as declined) and later ones return at once. Called before the
  // window goes away.
  void Shutdown();

  // bridge::UpdateView
  void SetTotal(uint32_t total) override;
  void SetDone(uint32_t done) override;
  void SetProgressRange(uint32_t maximum) override;
  void SetProgressPosition(uint32_t position) override;
  void SetStatus(bridge::PassStatus status) override;
  void SetPercentage(std::optional<bridge::Percentage> percentage) override;
  void SetActivity(bridge::Activity activity) override;
  void ShowFlashIdentity(const bridge::FlashIdentity& identity) override;
  void ReportNoDevice() override;
  void ReportDumpDiskFull() override;
  // firmware::UpdaterView
  void ShowMessage(firmware::UpdaterMessage message) override;
  void SetMessageLine(std::string_view text) override;
  void ShowProblems(const firmware::Problems& problems) override;
  void SetCommandEnabled(firmware::Command command, bool enabled) override;
  void SetBurnFileText(std::string_view text) override;
  void SetDeviceConnected(bool connected) override;
  void ShowVersions(const firmware::VersionFields& versions) override;
  void Report(const firmware::Notice& notice) override;
  void ReportFailure(const firmware::UpdateFailure& failure) override;
  bool Confirm(firmware::Question question) override;

 private:
  struct BoxRequest;

  bool OnUiThread() const;
  void Post(const ViewChanges& changes);
  void StartFrameTimer();
  // Shows a box on the UI thread and waits for the user there or, from a worker, until the UI
  // thread has shown it. `confirm`: a question whose OK lets the update go on.
  bool Ask(const updater_texts::MessageBox& box, bool confirm);
  void Present(const BoxRequest& request);
  void ServeRequests();

  ViewTarget& target_;
  MessagePresenter& presenter_;
  const updater_settings::Settings& settings_;
  desktop::QtLanguage language_;
  QTimer frame_timer_;

  std::mutex mutex_;
  ViewChanges pending_;
  bool frame_scheduled_ = false;
  bool shut_down_ = false;
  std::deque<std::shared_ptr<BoxRequest>> requests_;
  std::shared_ptr<BoxRequest> presenting_;  // the box on screen
  bool serving_ = false;
};

}  // namespace updater_ui
