/*
 * Stands in for the programs' display and turns what it is told into data a test can compare:
 * plain numbers keep their last value, while statuses, percentages, activities and message boxes
 * are appended to lists. Order holds within a list, not between lists. Nothing is locked, so a
 * test that runs the routines on another thread has to join it before reading.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bridge/progress_view.h"
#include "updater_texts/progress_texts.h"
#include "updater_texts/updater_texts.h"

namespace testing_support {

// Keeps everything the routines show, in order, in the words the programs show for it.
class RecordingUpdateView final : public bridge::UpdateView {
 public:
  struct Message {
    updater_texts::MessageKind kind;
    std::string title;
    std::string text;
  };

  void SetTotal(uint32_t value) override { total = value; }
  void SetDone(uint32_t value) override {
    done = value;
    // The last value alone would lose the steps: calls with 0, 10 and 20 leave `done` at 20 and
    // the history at 0, 10, 20.
    done_history.push_back(value);
  }
  void SetProgressRange(uint32_t maximum) override { range = maximum; }
  void SetProgressPosition(uint32_t value) override { position = value; }
  void SetStatus(bridge::PassStatus status) override {
    statuses.emplace_back(updater_texts::StatusText(status));
  }
  void SetPercentage(std::optional<bridge::Percentage> percentage) override {
    percentages.push_back(updater_texts::PercentageText(percentage));
  }
  void SetActivity(bridge::Activity activity) override {
    activities.emplace_back(updater_texts::ActivityText(activity));
  }
  void ShowFlashIdentity(const bridge::FlashIdentity& flash) override {
    identity = updater_texts::FlashIdentityFields(flash);
  }
  void ReportNoDevice() override { Keep(updater_texts::NoDeviceMessage()); }
  void ReportDumpDiskFull() override { Keep(updater_texts::DiskFullMessage()); }
  void Keep(const updater_texts::MessageBox& box) {
    messages.push_back({box.kind, box.title, box.text});
  }

  uint32_t total = 0;
  uint32_t done = 0;
  uint32_t range = 0;
  uint32_t position = 0;
  std::vector<uint32_t> done_history;
  std::vector<std::string> statuses;
  std::vector<std::string> percentages;
  std::vector<std::string> activities;
  // Empty until ShowFlashIdentity is called; a later call replaces it.
  std::optional<updater_texts::FlashIdentityTexts> identity;
  std::vector<Message> messages;
};

}  // namespace testing_support
