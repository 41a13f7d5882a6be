#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "firmware/updater_view.h"
#include "platform/latest_value.h"
#include "platform/ui_thread.h"
#include "updater_core/view_changes.h"
#include "updater_settings/settings.h"
#include "updater_texts/updater_texts.h"
#include "words/language.h"

namespace updater_core {

// Where the view puts what the updater shows: the window's controls. Called on the window's
// thread only.
class ViewTarget {
 public:
  virtual ~ViewTarget() = default;
  virtual void ApplyChanges(const ViewChanges& changes) = 0;
};

// Shows the updater's message boxes. Called on the window's thread; returns once the user has
// closed the box: true when the user chose OK. A box without Cancel always answers true; one
// with Cancel answers false for Cancel, Escape and a box closed by its frame.
class BoxPresenter {
 public:
  virtual ~BoxPresenter() = default;
  virtual bool ShowBox(const updater_texts::MessageBox& box) = 0;
};

// The updater's view for a window; the words it shows for what the updater reports come from
// updater_texts, and the texts setting.cfg may replace are read from `settings` as they are
// shown. Calls made on the window's thread (the refresh, the Update command, the engineering
// panel) reach the controls at once. Calls from a worker thread never touch a control: they
// are merged into the waiting changes, which the window's thread applies at most once per
// frame, so a fast pass repaints at most once per frame whatever it reports. A message box
// asked for by a worker is shown by the window's thread; the worker waits only for a
// question's answer and goes on at once after a box that asks nothing, so that it never holds
// the device while a person reads.
class CoreView final : public firmware::UpdaterView {
 public:
  CoreView(platform::UiThread& ui, ViewTarget& target, BoxPresenter& presenter,
           const updater_settings::Settings& settings, const words::Language& language,
           int frame_ms);
  ~CoreView() override;

  // Applies the waiting changes now (window's thread).
  void Flush();
  // From now on workers are not kept waiting: message boxes they wait for are answered as
  // closed (a confirmation as declined) and later ones return at once. Called before the
  // window goes away.
  void Shutdown();
  // Shows `changes` (any thread), as every call below does with its own.
  void Post(const ViewChanges& changes);
  // Shows `value` in one field of the view.
  template <typename T, typename V>
  void PostField(std::optional<T> ViewChanges::*field, V&& value) {
    ViewChanges changes;
    changes.*field = T(std::forward<V>(value));
    Post(changes);
  }
  // Shows `box`: on the window's thread it returns once the user has closed it, from a worker
  // at once (see above).
  void ShowBox(const updater_texts::MessageBox& box) { Ask(box, false); }
  // Runs `work` on the window's thread once no box of a worker is open or waiting to be shown
  // (at once when none is): what ends the program must let the user read the last box first.
  // Window's thread only.
  void AfterBoxes(std::function<void()> work);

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

  // The window's thread, once per frame of worker changes.
  void StartFrame();
  // Shows a box on the window's thread and waits for the user there or, from a worker, until
  // the window's thread has shown it. `confirm`: a question whose OK lets the update go on.
  // True when the user chose OK.
  bool Ask(const updater_texts::MessageBox& box, bool confirm);
  bool Present(const BoxRequest& request);
  void ServeRequests();

  platform::UiThread& ui_;
  ViewTarget& target_;
  BoxPresenter& presenter_;
  const updater_settings::Settings& settings_;
  const words::Language& language_;
  int frame_ms_;
  std::unique_ptr<platform::UiTimer> frame_timer_;
  platform::LatestValue<ViewChanges, MergeChanges> waiting_;

  std::mutex mutex_;
  bool shut_down_ = false;
  std::deque<std::shared_ptr<BoxRequest>> requests_;
  std::shared_ptr<BoxRequest> presenting_;          // the box on screen
  bool serving_ = false;                            // under mutex_
  std::vector<std::function<void()>> after_boxes_;  // under mutex_
  platform::OwnedPoster poster_;  // the view may be gone when its posted work comes
};

}  // namespace updater_core
