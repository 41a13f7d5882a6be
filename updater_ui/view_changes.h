#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/updater_view.h"
#include "updater_texts/progress_texts.h"

namespace updater_ui {

constexpr size_t kCommandCount = 6;  // firmware::Command values

// What the updater has asked the window to show since the window last showed it: the latest
// value of each field (older ones are gone), nothing for a field it did not touch. Texts are
// the core's 8-bit texts.
struct ViewChanges {
  std::optional<uint32_t> total;
  std::optional<uint32_t> done;
  std::optional<uint32_t> progress_range;
  std::optional<uint32_t> progress_position;
  std::optional<std::string> status;
  std::optional<std::string> percentage;
  std::optional<std::string> activity;
  std::optional<std::string> message_line;
  std::optional<std::string> burn_file;
  std::optional<std::string> title;
  std::optional<updater_texts::FlashIdentityTexts> flash_identity;
  std::optional<firmware::VersionFields> versions;
  std::array<std::optional<bool>, kCommandCount> enabled{};

  // Takes every field that `later` sets, over what this one holds.
  void MergeFrom(const ViewChanges& later);
  bool empty() const;

  std::optional<bool> Enabled(firmware::Command command) const {
    return enabled[static_cast<size_t>(command)];
  }
  void SetEnabled(firmware::Command command, bool on) {
    enabled[static_cast<size_t>(command)] = on;
  }
};

}  // namespace updater_ui
