#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "firmware/updater_view.h"
#include "updater_settings/settings.h"
#include "updater_texts/progress_texts.h"
#include "updater_texts/table_messages.h"
#include "updater_texts/updater_texts.h"

namespace burnbox_cli {

// How the terminal shows an update.
enum class OutputMode {
  kTerminal,  // a progress bar redrawn in place
  kLines,     // plain lines (standard output is not a terminal)
  kJson,      // nothing while running; the messages go into the JSON document
};

// The updater's view on a terminal: the activity and the percentage as a progress bar (or a
// line per phase and per ten percent), the message line and message boxes as lines, and the
// warnings the dialog would ask about answered by --yes or, on a terminal, by the user. The
// words are the window's, from updater_texts; the texts setting.cfg may replace are read from
// `settings` as they are shown.
class TerminalView final : public firmware::UpdaterView {
 public:
  TerminalView(OutputMode mode, bool assume_yes, const updater_settings::Settings& settings,
               FILE* out);
  ~TerminalView() override;

  void SetTotal(uint32_t) override {}
  void SetDone(uint32_t) override {}
  void SetProgressRange(uint32_t) override {}
  void SetProgressPosition(uint32_t) override {}
  void SetStatus(bridge::PassStatus) override {}
  void SetPercentage(std::optional<bridge::Percentage> percentage) override;
  void SetActivity(bridge::Activity activity) override;
  void ShowFlashIdentity(const bridge::FlashIdentity& identity) override {
    identity_ = updater_texts::FlashIdentityFields(identity);
  }
  void ReportNoDevice() override { ShowBox(updater_texts::NoDeviceMessage()); }
  void ReportDumpDiskFull() override { ShowBox(updater_texts::DiskFullMessage()); }
  void Report(const firmware::Notice& notice) override {
    ShowBox(updater_texts::NoticeMessage(notice, settings_));
  }
  // A dump goes into a new file that is removed when the dump fails: its failure speaks of the
  // dump, not of that file.
  void ReportFailure(const firmware::UpdateFailure& failure) override {
    ShowBox(failure.job == firmware::FailedJob::kDump ? updater_texts::DumpFailureMessage(failure)
                                                      : updater_texts::FailureMessage(failure));
  }
  void ShowMessage(firmware::UpdaterMessage message) override {
    SetMessageLine(updater_texts::UpdaterMessageText(message, settings_));
  }
  void SetMessageLine(std::string_view text) override;
  void ShowProblems(const firmware::Problems& problems) override {
    SetMessageLine(updater_texts::ProblemsText(problems));
  }
  // The Exit command is disabled while an update writes to the device: the listener hears
  // when writing starts (true) and ends (false).
  void SetCommandEnabled(firmware::Command command, bool enabled) override;
  void SetBurnFileText(std::string_view) override {}
  void SetDeviceConnected(bool) override {}
  void ShowVersions(const firmware::VersionFields&) override {}
  // The update's questions: answered ahead (AnswerAhead), by --yes, by the user at a terminal,
  // or declined where nobody can be asked.
  bool Confirm(firmware::Question question) override;

  // Whether a question would wait for a person at the terminal (no --yes, no JSON, standard
  // input a terminal).
  bool AsksPerson() const;
  // Asks `question` at the terminal now; true when the user answered yes.
  bool AskNow(firmware::Question question);
  // The answer the next questions get without being shown again: the program asked them
  // already, before the update began, while it did not hold the device.
  void AnswerAhead(bool yes) { answered_ahead_ = yes; }

  // What was shown, for the JSON document and the exit status.
  std::vector<std::string> Messages() const;
  std::string LastMessageLine() const;
  const updater_texts::FlashIdentityTexts& Identity() const { return identity_; }
  // Ends a progress bar line, if one is open.
  void FinishProgress();
  // Called with true when the update starts writing to the device and false when it ends.
  void SetWritingListener(std::function<void(bool)> listener) {
    writing_listener_ = std::move(listener);
  }
  // A rough estimate of the seconds until the running pass ends, from the progress so far (a
  // write pass is followed by its verification). Safe from any thread, never blocks.
  int SecondsLeftEstimate() const;
  // Whether the USB update wrote or verified any of the flash.
  bool UsbPassSeen() const { return usb_pass_seen_.load(); }

 private:
  void Draw();
  void Say(const std::string& line);
  // A message box as one line: "Error: text", or the title and the text where the title is
  // not the box's kind.
  void ShowBox(const updater_texts::MessageBox& box);

  OutputMode mode_;
  bool assume_yes_;
  std::optional<bool> answered_ahead_;
  const updater_settings::Settings& settings_;
  FILE* out_;
  mutable std::mutex mutex_;
  std::string activity_;
  double percent_ = 0;
  int last_tenth_ = -1;
  bool bar_open_ = false;
  std::vector<std::string> messages_;
  std::string message_line_;
  updater_texts::FlashIdentityTexts identity_;
  std::function<void(bool)> writing_listener_;
  // For the estimate, readable without the mutex.
  std::atomic<int64_t> phase_start_ms_{0};
  std::atomic<int> phase_tenths_{0};  // percent of the phase, in tenths
  std::atomic<bool> phase_writes_{false};
  std::atomic<bool> usb_pass_seen_{false};
};

}  // namespace burnbox_cli
