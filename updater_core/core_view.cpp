#include "updater_core/core_view.h"

#include <future>
#include <utility>

#include "updater_texts/progress_texts.h"
#include "updater_texts/table_messages.h"

namespace updater_core {

struct CoreView::BoxRequest {
  updater_texts::MessageBox box;
  bool confirm;
  std::promise<bool> answer;
  bool answered = false;  // under the view's mutex: the answer is given once
};

CoreView::CoreView(platform::UiThread& ui, ViewTarget& target, BoxPresenter& presenter,
                   const updater_settings::Settings& settings, const words::Language& language,
                   int frame_ms)
    : ui_(ui),
      target_(target),
      presenter_(presenter),
      settings_(settings),
      language_(language),
      frame_ms_(frame_ms),
      frame_timer_(ui.MakeTimer([this] { Flush(); })),
      poster_(ui) {}

CoreView::~CoreView() {
  Shutdown();
}

void CoreView::Flush() {
  if (std::optional<ViewChanges> changes = waiting_.Take(); changes && !changes->empty())
    target_.ApplyChanges(*changes);
}

void CoreView::Shutdown() {
  std::deque<std::shared_ptr<BoxRequest>> waiting;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    waiting.swap(requests_);
    // The box on screen too: the window may go while it is open (a signal, a lost display),
    // and its worker must not wait for an answer that never comes.
    if (presenting_) waiting.push_back(presenting_);
    for (auto& request : waiting) {
      if (!std::exchange(request->answered, true)) request->answer.set_value(!request->confirm);
    }
  }
}

void CoreView::Post(const ViewChanges& changes) {
  const bool first = waiting_.Put(changes);
  if (ui_.OnThisThread()) {
    Flush();
  } else if (first) {
    poster_.Post([this] { StartFrame(); });
  }
}

void CoreView::StartFrame() {
  if (!frame_timer_->Active()) frame_timer_->Start(frame_ms_);
}

bool CoreView::Present(const BoxRequest& request) {
  Flush();
  updater_texts::MessageBox box = request.box;
  // A confirmation warns, and the user may go on (OK) or not (Cancel).
  if (request.confirm) {
    box.kind = updater_texts::MessageKind::kWarning;
    box.can_cancel = true;
  }
  // A box without Cancel has been read once it is closed: it answers true.
  return presenter_.ShowBox(box) || !box.can_cancel;
}

bool CoreView::Ask(const updater_texts::MessageBox& box, bool confirm) {
  auto request = std::make_shared<BoxRequest>(BoxRequest{box, confirm, {}});
  if (ui_.OnThisThread()) return Present(*request);
  // A worker waits only for a question's answer. A box that asks nothing is shown while the
  // worker goes on, so that it gives the device back while the user reads.
  std::future<bool> answer;
  if (confirm) answer = request->answer.get_future();
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return !confirm;
    requests_.push_back(request);
  }
  poster_.Post([this] { ServeRequests(); });
  return confirm ? answer.get() : true;
}

void CoreView::AfterBoxes(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (serving_ || !requests_.empty()) {
      after_boxes_.push_back(std::move(work));
      return;
    }
  }
  work();
}

void CoreView::ServeRequests() {
  {
    std::lock_guard lock(mutex_);
    if (serving_) return;  // a box is open; its loop serves the next one when it closes
    serving_ = true;
  }
  for (;;) {
    std::shared_ptr<BoxRequest> request;
    {
      std::lock_guard lock(mutex_);
      if (requests_.empty()) break;
      request = requests_.front();
      requests_.pop_front();
      presenting_ = request;
    }
    const bool ok = Present(*request);
    std::lock_guard lock(mutex_);
    presenting_.reset();
    if (!std::exchange(request->answered, true)) request->answer.set_value(ok);
  }
  std::vector<std::function<void()>> after;
  {
    std::lock_guard lock(mutex_);
    serving_ = false;
    after.swap(after_boxes_);
  }
  for (auto& work : after) work();
}

void CoreView::SetTotal(uint32_t total) {
  PostField(&ViewChanges::total, total);
}

void CoreView::SetDone(uint32_t done) {
  PostField(&ViewChanges::done, done);
}

void CoreView::SetProgressRange(uint32_t maximum) {
  PostField(&ViewChanges::progress_range, maximum);
}

void CoreView::SetProgressPosition(uint32_t position) {
  PostField(&ViewChanges::progress_position, position);
}

void CoreView::SetStatus(bridge::PassStatus status) {
  PostField(&ViewChanges::status, updater_texts::StatusText(status, language_));
}

void CoreView::SetPercentage(std::optional<bridge::Percentage> percentage) {
  PostField(&ViewChanges::percentage, updater_texts::PercentageText(percentage));
}

void CoreView::SetActivity(bridge::Activity activity) {
  PostField(&ViewChanges::activity, updater_texts::ActivityText(activity, language_));
}

void CoreView::ShowFlashIdentity(const bridge::FlashIdentity& identity) {
  PostField(&ViewChanges::flash_identity, updater_texts::FlashIdentityFields(identity, language_));
}

void CoreView::ReportNoDevice() {
  Ask(updater_texts::NoDeviceMessage(language_), false);
}

void CoreView::ReportDumpDiskFull() {
  Ask(updater_texts::DiskFullMessage(language_), false);
}

void CoreView::Report(const firmware::Notice& notice) {
  Ask(updater_texts::NoticeMessage(notice, settings_, language_), false);
}

void CoreView::ReportFailure(const firmware::UpdateFailure& failure) {
  Ask(updater_texts::FailureMessage(failure, language_), false);
}

void CoreView::ShowMessage(firmware::UpdaterMessage message) {
  SetMessageLine(updater_texts::UpdaterMessageText(message, settings_, language_));
}

void CoreView::SetMessageLine(std::string_view text) {
  PostField(&ViewChanges::message_line, std::string(text));
}

void CoreView::ShowProblems(const firmware::Problems& problems) {
  SetMessageLine(updater_texts::ProblemsText(problems, language_));
}

void CoreView::SetCommandEnabled(firmware::Command command, bool enabled) {
  ViewChanges c;
  c.SetEnabled(command, enabled);
  Post(c);
}

void CoreView::SetBurnFileText(std::string_view text) {
  PostField(&ViewChanges::burn_file, std::string(text));
}

void CoreView::SetDeviceConnected(bool connected) {
  PostField(&ViewChanges::title, updater_texts::WindowTitle(connected, language_));
}

void CoreView::ShowVersions(const firmware::VersionFields& versions) {
  PostField(&ViewChanges::versions, versions);
}

bool CoreView::Confirm(firmware::Question question) {
  if (Ask(updater_texts::QuestionMessage(question, language_), true)) return true;
  // Declined: the update stops before anything is written, and the message line says so.
  SetMessageLine(updater_texts::DeclinedText(language_));
  return false;
}

}  // namespace updater_core
