#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater_settings/config_reader.h"

namespace updater_settings {

// The updater's settings: the key=value table of setting.cfg, read once when the program's
// main window starts and only looked up afterwards. Owned by the program, which lends it to the
// updater's context and to the view that shows the texts it replaces; tests make fresh ones.
// A line of setting.cfg for a key the updater reads, with white space around the key or the
// value: it is kept as part of them, so such a line does not mean what it seems to.
struct SettingsWarning {
  std::string key;          // the key as the file gives it
  std::string name;         // the key without its white space
  std::string value;        // the value as the file gives it
  bool key_spaced = false;  // the white space is around the key (else around the value)

  bool operator==(const SettingsWarning&) const = default;
};

// A line of setting.cfg whose value its key does not take (USB_Burn_Area other than an area
// number, FW_Overwrite other than a policy): the update would have to guess what was meant, so it
// is refused until the line is corrected.
struct BadSetting {
  std::string key;    // the key as the updater reads it
  std::string value;  // the value as the file gives it
  size_t line = 0;    // the file's line (from 1)

  bool operator==(const BadSetting&) const = default;
};

struct Settings {
  KeyValueTable table;
  // The file last read, and how: kNotRegularFile, kUnreadable or kTooLarge when it is there but
  // could not be read. Its settings are then unknown, so the update must not run on the
  // defaults.
  std::filesystem::path file;
  KeyValueReadStatus read_status = KeyValueReadStatus::kMissing;
  // The lines with white space around a key the updater reads or its value.
  std::vector<SettingsWarning> warnings;
  // The lines whose value their key does not take.
  std::vector<BadSetting> bad_values;

  // Whether setting.cfg is there but could not be read.
  bool Unreadable() const {
    return read_status != KeyValueReadStatus::kRead && read_status != KeyValueReadStatus::kMissing;
  }
  // Whether the update cannot follow setting.cfg: it cannot be read, or a value is not one its
  // key takes.
  bool Unusable() const { return Unreadable() || !bad_values.empty(); }
};

inline constexpr const char* kSettingsFileName = "setting.cfg";

// Replaces the table with the content of setting.cfg. `file_or_directory` is the file itself
// or the directory that holds "setting.cfg" (the programs pass their working directory, ".").
// When the file is missing the table stays empty and every key takes its default. When it is
// there but cannot be read whole (unreadable, a folder, a pipe, too large) the table stays
// empty too and `read_status` says why; `warnings` lists the keys with white space around them.
KeyValueReadStatus LoadSettings(Settings& settings,
                                const std::filesystem::path& file_or_directory = ".");

// True when `key` has a non-empty value.
bool SettingPresent(const Settings& settings, std::string_view key);

// The value of `key` as the file gives it, in UTF-8; empty when the file did not set it.
std::string SettingText(const Settings& settings, std::string_view key);

// The text of a message key when the file sets it, else `fallback`. The text is UTF-8 (the
// file is decoded when it is read); the user interface shows it as UTF-8.
std::string MessageText(const Settings& settings, std::string_view key, std::string_view fallback);

// The value of `key` read as an unsigned number with the C literal rules (see
// ParseUnsignedNumber); nullopt when absent, not a number or larger than 32 bits.
std::optional<uint32_t> SettingUnsigned(const Settings& settings, std::string_view key);

// The value of `key` read as a signed number in `base` (0: C literal rules, 10: decimal);
// nullopt when absent, not a number or outside the signed 32-bit range.
std::optional<int32_t> SettingSigned(const Settings& settings, std::string_view key, int base);

}  // namespace updater_settings
