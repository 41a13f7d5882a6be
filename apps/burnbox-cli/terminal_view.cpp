/*
 * Turns the updater's callbacks into a progress bar, plain lines or collected messages, depending
 * on the output mode. SetActivity starts a phase and zeroes its progress, SetPercentage raises it
 * and calls Draw, and Say ends an open bar before it prints a line. The callbacks that print take
 * the mutex and the private helpers rely on it being held, while the time estimate reads atomics
 * alone.
 */
#include "apps/burnbox-cli/terminal_view.h"

#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "apps/cli_common/text_safety.h"

namespace burnbox_cli {
namespace {

constexpr int kBarWidth = 30;

// The steady clock keeps a change of the system time from distorting the estimate.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The settings are kept by reference, so they must outlive the view; the stream is neither owned
// nor closed here.
TerminalView::TerminalView(OutputMode mode, bool assume_yes,
                           const updater_settings::Settings& settings, FILE* out)
    : mode_(mode), assume_yes_(assume_yes), settings_(settings), out_(out) {}

TerminalView::~TerminalView() {
  FinishProgress();
}

void TerminalView::SetActivity(bridge::Activity activity) {
  std::lock_guard lock(mutex_);
  const std::string text = updater_texts::ActivityText(activity);
  // A repeated activity must not restart its phase, or the bar and the start time of the estimate
  // would be reset midway.
  if (text.empty() || text == activity_) return;
  activity_ = text;
  percent_ = 0;
  last_tenth_ = -1;
  phase_start_ms_ = NowMs();
  phase_tenths_ = 0;
  phase_writes_ = activity == bridge::Activity::kUsbDownloading ||
                  activity == bridge::Activity::kMcuDownloading;
  if (activity == bridge::Activity::kUsbDownloading ||
      activity == bridge::Activity::kUsbVerifying) {
    // Stays set through later phases, so it can be asked after the update has ended.
    usb_pass_seen_ = true;
  }
  if (mode_ == OutputMode::kLines) std::fprintf(out_, "%s\n", cli::TerminalSafe(activity_).c_str());
}

void TerminalView::SetPercentage(std::optional<bridge::Percentage> percentage) {
  std::lock_guard lock(mutex_);
  if (!percentage) return;
  const double value = percentage->tenths / 10.0;
  if (value < percent_) return;  // the bar never goes back within a phase
  percent_ = value;
  phase_tenths_ = static_cast<int>(percentage->tenths);
  Draw();
}

void TerminalView::Draw() {
  if (mode_ == OutputMode::kTerminal) {
    // Rounds down: 45.5 percent of 30 cells is 13.65, so 13 are filled. The percentage starts at 0
    // and only rises within a phase, so the count is not negative.
    const int filled = static_cast<int>(percent_ / 100.0 * kBarWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kBarWidth, ' ');
    // The carriage return redraws over the old bar, and padding the activity to 32 columns wipes
    // what a longer text left behind.
    std::fprintf(out_, "\r[%s] %5.1f%% %-32s", bar.c_str(), percent_,
                 cli::TerminalSafe(activity_).c_str());
    std::fflush(out_);
    bar_open_ = true;
  } else if (mode_ == OutputMode::kLines) {
    const int tenth = static_cast<int>(percent_ / 10.0);
    // Prints once per ten percent reached; a jump from 18 to 43 percent prints 40% alone, and 0%
    // is not printed.
    if (tenth > 0 && tenth != last_tenth_) {
      last_tenth_ = tenth;
      std::fprintf(out_, "  %3d%%\n", tenth * 10);
    }
  }
}

// Takes no lock, because Say calls it with the mutex already held and a std::mutex cannot be
// locked twice by one thread.
void TerminalView::FinishProgress() {
  if (bar_open_) {
    std::fputc('\n', out_);
    bar_open_ = false;
  }
}

void TerminalView::Say(const std::string& line) {
  // Kept before the JSON check and in its raw form; only the printed copy goes through
  // TerminalSafe.
  messages_.push_back(line);
  if (mode_ == OutputMode::kJson) return;
  FinishProgress();
  std::fprintf(out_, "%s\n", cli::TerminalSafe(line).c_str());
  std::fflush(out_);
}

void TerminalView::ShowBox(const updater_texts::MessageBox& box) {
  std::lock_guard lock(mutex_);
  const char* label = box.kind == updater_texts::MessageKind::kError     ? "Error"
                      : box.kind == updater_texts::MessageKind::kWarning ? "Warning"
                                                                         : "Info";
  std::string line = std::string(label) + ": " + box.text;
  if (box.title != label && !box.title.empty()) line = box.title + ": " + box.text;
  Say(line);
}

void TerminalView::SetMessageLine(std::string_view text) {
  std::lock_guard lock(mutex_);
  // An empty text clears the stored line but prints nothing.
  message_line_ = text;
  if (!text.empty()) Say(std::string(text));
}

bool TerminalView::Confirm(firmware::Question question) {
  if (answered_ahead_) return *answered_ahead_;
  return AskNow(question);
}

bool TerminalView::AsksPerson() const {
  return !assume_yes_ && mode_ != OutputMode::kJson && isatty(STDIN_FILENO);
}

bool TerminalView::AskNow(firmware::Question question) {
  const updater_texts::MessageBox box = updater_texts::QuestionMessage(question);
  // Held until the answer is read, so other output waits behind the prompt; SecondsLeftEstimate
  // still works meanwhile.
  std::lock_guard lock(mutex_);
  Say(box.title + ": " + box.text);
  if (assume_yes_) return true;
  if (mode_ == OutputMode::kJson || !isatty(STDIN_FILENO)) return false;
  std::fprintf(out_, "Proceed? [y/N] ");
  std::fflush(out_);
  std::string answer;
  // End of input leaves the answer empty, which counts as no.
  std::getline(std::cin, answer);
  return answer == "y" || answer == "Y" || answer == "yes";
}

void TerminalView::SetCommandEnabled(firmware::Command command, bool enabled) {
  if (command == firmware::Command::kExit && writing_listener_) writing_listener_(!enabled);
}

// Scales the elapsed time by the progress: 20 s at 25% gives a phase of 80 s with 60 left, and a
// writing phase adds 80 for verification, 140 in all. Below 1% the phase is taken as 30 s, or the
// elapsed time if longer.
int TerminalView::SecondsLeftEstimate() const {
  const double elapsed_s = static_cast<double>(NowMs() - phase_start_ms_.load()) / 1000.0;
  const double percent = phase_tenths_.load() / 10.0;
  constexpr double kUnknownPhaseSeconds = 30;
  const double phase_total =
      percent >= 1 ? elapsed_s * 100.0 / percent : std::max(elapsed_s, kUnknownPhaseSeconds);
  double left = std::max(0.0, phase_total - elapsed_s);
  if (phase_writes_.load()) left += phase_total;  // the verification reads it all again
  // Adding 0.999 rounds a started second up, and the result stays between one second and a day.
  return std::clamp(static_cast<int>(left + 0.999), 1, 24 * 3600);
}

std::vector<std::string> TerminalView::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::string TerminalView::LastMessageLine() const {
  std::lock_guard lock(mutex_);
  return message_line_;
}

}  // namespace burnbox_cli
