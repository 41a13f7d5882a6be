#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "firmware/updater_view.h"
#include "updater_core/engineering.h"
#include "updater_settings/updater_options.h"
#include "updater_texts/progress_texts.h"

namespace updater_core {

constexpr size_t kCommandCount = 6;  // firmware::Command values

// A hexadecimal field of the engineering panel set by the updater: a number it formats with its
// digit limit (`value`, `width` as in HexFieldDefault), or a text as the device answered it.
struct HexFieldChange {
  std::optional<uint32_t> value;
  int width = 0;
  std::string text;

  bool operator==(const HexFieldChange&) const = default;
};

// What the updater has asked the window to show since the window last showed it: the latest
// value of each field (older ones are gone), nothing for a field it did not touch. Texts are
// UTF-8, in the window's language. The update screen's fields come first, then the
// engineering panel's.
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

  // The engineering panel.
  std::optional<std::string> status_tip;  // the status line's tool tip (a failed access)
  std::optional<bool> panel_enabled;      // every command of the panel (off while busy)
  std::optional<bool> queries_enabled;    // the file choosers, Get FW Version, Get HDMI Info
  // A device is open: "Open Device" disabled and the no-device note hidden; nothing open:
  // the other way round.
  std::optional<bool> device_open;
  std::optional<std::string> device_info;
  std::optional<std::string> hdmi_info;
  std::optional<std::string> dump_file;
  std::optional<engineering::AccessKind> access_kind;
  std::optional<int> gpio_pin;  // the lists' chosen entries
  std::optional<int> gpio_direction;
  std::optional<updater_settings::BurnAreaSelection> areas;
  std::array<std::optional<HexFieldChange>, engineering::kHexFieldCount> hex_fields{};

  // Takes every field that `later` sets, over what this one holds.
  void MergeFrom(const ViewChanges& later);
  bool empty() const;

  std::optional<bool> Enabled(firmware::Command command) const {
    return enabled[static_cast<size_t>(command)];
  }
  void SetEnabled(firmware::Command command, bool on) {
    enabled[static_cast<size_t>(command)] = on;
  }
  const std::optional<HexFieldChange>& Field(engineering::HexField field) const {
    return hex_fields[static_cast<size_t>(field)];
  }
  void SetField(engineering::HexField field, HexFieldChange change) {
    hex_fields[static_cast<size_t>(field)] = std::move(change);
  }
};

// The merge of a mailbox of changes (platform::LatestValue).
struct MergeChanges {
  void operator()(ViewChanges& waiting, const ViewChanges& later) const {
    waiting.MergeFrom(later);
  }
};

}  // namespace updater_core
