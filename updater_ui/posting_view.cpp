/*
 * Carries the updater's reports from whichever thread makes them to the window. A setter fills one
 * field of a ViewChanges and passes it to Post, which merges it into pending_; Flush later hands
 * the merged changes to the target on the UI thread. Boxes take a second path: Ask queues a
 * request, ServeRequests shows it on the UI thread, and a promise carries the answer back to the
 * blocked worker. mutex_ guards the state both sides touch, and Shutdown releases the workers
 * still waiting.
 */
#include "updater_ui/posting_view.h"

#include <QThread>
#include <future>
#include <utility>

#include "updater_texts/progress_texts.h"
#include "updater_texts/table_messages.h"

namespace updater_ui {
namespace {

// The core hands its texts over in UTF-8 (setting.cfg texts are decoded when the file is read).
QString FromCore(std::string_view text) {
  // A string_view need not end in a null character, so its length goes along.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// One box on its way from a worker to the UI thread. It is shared because the waiting worker, the
// queue and presenting_ can hold it at the same time. A promise takes only one value and throws on
// a second, so whoever sets the answer first flips answered.
struct PostingView::BoxRequest {
  updater_texts::MessageKind kind;
  std::string title;
  std::string text;
  bool confirm;
  std::promise<bool> answer;
  bool answered = false;  // under the view's mutex: the answer is given once
};

PostingView::PostingView(ViewTarget& target, MessagePresenter& presenter,
                         const updater_settings::Settings& settings, int frame_ms, QObject* parent)
    : QObject(parent), target_(target), presenter_(presenter), settings_(settings) {
  frame_timer_.setSingleShot(true);
  frame_timer_.setInterval(frame_ms);
  connect(&frame_timer_, &QTimer::timeout, this, &PostingView::Flush);
}

PostingView::~PostingView() {
  Shutdown();
}

bool PostingView::OnUiThread() const {
  return QThread::currentThread() == thread();
}

// Takes the changes under the lock but applies them after releasing it: the target may report back
// through Post, which locks the same non-recursive mutex, and workers need not wait for widgets.
// Clearing frame_scheduled_ in the same step makes the next worker's Post ask for a new frame.
void PostingView::Flush() {
  ViewChanges changes;
  {
    std::lock_guard lock(mutex_);
    frame_scheduled_ = false;
    changes = std::exchange(pending_, ViewChanges{});
  }
  if (!changes.empty()) target_.ApplyChanges(changes);
}

void PostingView::Shutdown() {
  std::deque<std::shared_ptr<BoxRequest>> waiting;
  {
    std::lock_guard lock(mutex_);
    shut_down_ = true;
    waiting.swap(requests_);
    // The box on screen too: the window may go while it is open (a signal, a lost display),
    // and its worker must not wait for an answer that never comes.
    if (presenting_) waiting.push_back(presenting_);
    // A plain message is answered true and a confirmation false. The box on screen may still be
    // closed by the user afterwards; ServeRequests then finds answered set and leaves the promise
    // alone.
    for (auto& request : waiting) {
      if (!std::exchange(request->answered, true)) request->answer.set_value(!request->confirm);
    }
  }
}

// When a worker reports three times within one frame, only the first call finds frame_scheduled_
// false and queues the timer's start; the other two just merge, and one Flush delivers all three.
void PostingView::Post(const ViewChanges& changes) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    pending_.MergeFrom(changes);
    if (!frame_scheduled_) schedule = frame_scheduled_ = true;
  }
  // On the UI thread no timer is needed: Flush clears the flag set just above and also delivers
  // what workers had pending.
  if (OnUiThread()) {
    Flush();
  } else if (schedule) {
    // A QTimer can be started only from its own thread, so the start is queued to the UI thread.
    QMetaObject::invokeMethod(this, &PostingView::StartFrameTimer, Qt::QueuedConnection);
  }
}

void PostingView::StartFrameTimer() {
  // A direct Flush can clear the flag while the timer still runs, and a worker may then queue
  // another start. Restarting would push the running frame back.
  if (!frame_timer_.isActive()) frame_timer_.start();
}

void PostingView::Present(const BoxRequest& request) {
  // Puts everything reported before the box into the window first, so the user doesn't read the
  // box over stale contents.
  Flush();
  const QString title = FromCore(request.title);
  const QString text = FromCore(request.text);
  // A confirmation has only an OK button: the update goes on once the user has read it.
  presenter_.ShowMessage(request.confirm ? updater_texts::MessageKind::kWarning : request.kind,
                         title, text);
}

// On the UI thread the box runs right here, since waiting for a queued call to the same thread
// would block forever. A worker blocks until ServeRequests or Shutdown answers, so it must not
// hold a lock that the UI thread needs meanwhile.
bool PostingView::Ask(const updater_texts::MessageBox& box, bool confirm) {
  auto request =
      std::make_shared<BoxRequest>(BoxRequest{box.kind, box.title, box.text, confirm, {}});
  // A box the user has closed answers true: a confirmation's only button is OK.
  if (OnUiThread()) {
    Present(*request);
    return true;
  }
  std::future<bool> answer = request->answer.get_future();
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock as the push: a request is either refused here or already in the
    // queue when Shutdown empties it, so none is left unanswered.
    if (shut_down_) return !confirm;
    requests_.push_back(request);
  }
  QMetaObject::invokeMethod(this, &PostingView::ServeRequests, Qt::QueuedConnection);
  return answer.get();
}

// The open box runs its own event loop, which can deliver another worker's queued call to this
// method. serving_ turns that call away, so boxes appear one after another in the order asked; it
// needs no lock because only the UI thread uses it.
void PostingView::ServeRequests() {
  if (serving_) return;  // a box is open; its loop serves the next one when it closes
  serving_ = true;
  for (;;) {
    std::shared_ptr<BoxRequest> request;
    {
      std::lock_guard lock(mutex_);
      if (requests_.empty()) break;
      request = requests_.front();
      requests_.pop_front();
      // Set in the same locked step as the pop, so Shutdown finds the request either in the queue
      // or here.
      presenting_ = request;
    }
    // Shown without the lock, because Present calls Flush, which takes it, and the box stays open
    // as long as the user likes.
    Present(*request);
    std::lock_guard lock(mutex_);
    presenting_.reset();
    if (!std::exchange(request->answered, true)) request->answer.set_value(true);
  }
  serving_ = false;
}

void PostingView::SetTotal(uint32_t total) {
  ViewChanges c;
  c.total = total;
  Post(c);
}

void PostingView::SetDone(uint32_t done) {
  ViewChanges c;
  c.done = done;
  Post(c);
}

void PostingView::SetProgressRange(uint32_t maximum) {
  ViewChanges c;
  c.progress_range = maximum;
  Post(c);
}

void PostingView::SetProgressPosition(uint32_t position) {
  ViewChanges c;
  c.progress_position = position;
  Post(c);
}

void PostingView::SetStatus(bridge::PassStatus status) {
  ViewChanges c;
  c.status = updater_texts::StatusText(status, language_);
  Post(c);
}

void PostingView::SetPercentage(std::optional<bridge::Percentage> percentage) {
  ViewChanges c;
  c.percentage = updater_texts::PercentageText(percentage);
  Post(c);
}

void PostingView::SetActivity(bridge::Activity activity) {
  ViewChanges c;
  c.activity = updater_texts::ActivityText(activity, language_);
  Post(c);
}

void PostingView::ShowFlashIdentity(const bridge::FlashIdentity& identity) {
  ViewChanges c;
  c.flash_identity = updater_texts::FlashIdentityFields(identity, language_);
  Post(c);
}

void PostingView::ReportNoDevice() {
  Ask(updater_texts::NoDeviceMessage(language_), false);
}

void PostingView::ReportDumpDiskFull() {
  Ask(updater_texts::DiskFullMessage(language_), false);
}

void PostingView::Report(const firmware::Notice& notice) {
  Ask(updater_texts::NoticeMessage(notice, settings_, language_), false);
}

void PostingView::ReportFailure(const firmware::UpdateFailure& failure) {
  Ask(updater_texts::FailureMessage(failure, language_), false);
}

void PostingView::ShowMessage(firmware::UpdaterMessage message) {
  SetMessageLine(updater_texts::UpdaterMessageText(message, settings_, language_));
}

void PostingView::SetMessageLine(std::string_view text) {
  ViewChanges c;
  // Copied, because the changes may be applied after the caller's text is gone.
  c.message_line = std::string(text);
  Post(c);
}

void PostingView::ShowProblems(const firmware::Problems& problems) {
  SetMessageLine(updater_texts::ProblemsText(problems, language_));
}

void PostingView::SetCommandEnabled(firmware::Command command, bool enabled) {
  ViewChanges c;
  c.SetEnabled(command, enabled);
  Post(c);
}

void PostingView::SetBurnFileText(std::string_view text) {
  ViewChanges c;
  c.burn_file = std::string(text);
  Post(c);
}

void PostingView::SetDeviceConnected(bool connected) {
  ViewChanges c;
  c.title = updater_texts::WindowTitle(connected, language_);
  Post(c);
}

void PostingView::ShowVersions(const firmware::VersionFields& versions) {
  ViewChanges c;
  c.versions = versions;
  Post(c);
}

// False comes only from Shutdown; a box the user closes in any way counts as agreed.
bool PostingView::Confirm(firmware::Question question) {
  return Ask(updater_texts::QuestionMessage(question, language_), true);
}

}  // namespace updater_ui
