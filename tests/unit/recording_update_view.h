/*
 * Stands in for the real progress view in tests and stores what it is told, without drawing or
 * judging it. Totals, ranges, positions and the flash identity keep just the latest value, while
 * texts and messages pile up in call order. Nothing is locked, so a test should read the fields
 * when no other thread is still reporting.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/progress_view.h"

namespace testing_support {

// Keeps everything the routines show, in order.
class RecordingUpdateView final : public bridge::UpdateView {
 public:
  // Owns its strings, because the views passed to ShowMessage may not outlive the call.
  struct Message {
    bridge::MessageKind kind;
    std::string title;
    std::string text;
  };

  void SetTotal(uint32_t value) override { total = value; }
  void SetDone(uint32_t value) override {
    // Kept twice: the latest value, and the history that shows whether progress ever went
    // backwards.
    done = value;
    done_history.push_back(value);
  }
  void SetProgressRange(uint32_t maximum) override { range = maximum; }
  void SetProgressPosition(uint32_t value) override { position = value; }
  void SetStatusText(std::string_view text) override { statuses.emplace_back(text); }
  void SetPercentageText(std::string_view text) override { percentages.emplace_back(text); }
  void SetActivityText(std::string_view text) override { activities.emplace_back(text); }
  void ShowFlashIdentity(const bridge::FlashIdentityTexts& texts) override { identity = texts; }
  void ShowMessage(bridge::MessageKind kind, std::string_view title,
                   std::string_view text) override {
    messages.push_back({kind, std::string(title), std::string(text)});
  }

  uint32_t total = 0;
  uint32_t done = 0;
  uint32_t range = 0;
  uint32_t position = 0;
  std::vector<uint32_t> done_history;
  std::vector<std::string> statuses;
  std::vector<std::string> percentages;
  std::vector<std::string> activities;
  // Empty until ShowFlashIdentity is first called, which tells "never shown" from "shown with
  // blank texts".
  std::optional<bridge::FlashIdentityTexts> identity;
  std::vector<Message> messages;
};

}  // namespace testing_support
