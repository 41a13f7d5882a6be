#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "firmware/updater_view.h"

namespace burnbox_cli {

// How the terminal shows an update.
enum class OutputMode {
  kTerminal,  // a progress bar redrawn in place
  kLines,     // plain lines (standard output is not a terminal)
  kJson,      // nothing while running; the messages go into the JSON document
};

// The updater's view on a terminal: the activity and the percentage as a progress bar (or a
// line per phase and per ten percent), the message line and message boxes as lines, and the
// warnings the dialog would ask about answered by --yes or, on a terminal, by the user.
class TerminalView final : public firmware::UpdaterView {
 public:
  TerminalView(OutputMode mode, bool assume_yes, FILE* out);
  ~TerminalView() override;

  void SetTotal(uint32_t) override {}
  void SetDone(uint32_t) override {}
  void SetProgressRange(uint32_t) override {}
  void SetProgressPosition(uint32_t) override {}
  void SetStatusText(std::string_view) override {}
  void SetPercentageText(std::string_view text) override;
  void SetActivityText(std::string_view text) override;
  void ShowFlashIdentity(const bridge::FlashIdentityTexts& texts) override { identity_ = texts; }
  void ShowMessage(bridge::MessageKind kind, std::string_view title, std::string_view text) override;
  void SetMessageLine(std::string_view text) override;
  void SetCommandEnabled(firmware::Command, bool) override {}
  void SetBurnFileText(std::string_view) override {}
  void SetTitle(std::string_view) override {}
  void ShowVersions(const firmware::VersionFields&) override {}
  bool Confirm(std::string_view title, std::string_view text) override;

  // What was shown, for the JSON document and the exit status.
  std::vector<std::string> Messages() const;
  std::string LastMessageLine() const;
  const bridge::FlashIdentityTexts& Identity() const { return identity_; }
  // Ends a progress bar line, if one is open.
  void FinishProgress();

 private:
  void Draw();
  void Say(const std::string& line);

  OutputMode mode_;
  bool assume_yes_;
  FILE* out_;
  mutable std::mutex mutex_;
  std::string activity_;
  double percent_ = 0;
  int last_tenth_ = -1;
  bool bar_open_ = false;
  std::vector<std::string> messages_;
  std::string message_line_;
  bridge::FlashIdentityTexts identity_;
};

}  // namespace burnbox_cli
