/*
 * Loads the settings file into a Settings object and answers lookups from its table. LoadSettings
 * empties the object, merges the file, then derives bad_values and warnings from the result, in
 * that order because the warnings are filtered against the bad values. The lookups read only the
 * table, and they treat an empty value like a key that was never set.
 */
#include "updater_settings/settings.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "updater_settings/updater_messages.h"
#include "updater_settings/updater_options.h"

namespace updater_settings {
namespace {

// A line feed is left out because it ends a line and so cannot occur in a key or value read from
// the file.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Expects a key already trimmed. It knows the option keys listed here and every key of
// kMessageTable.
bool ReadByTheUpdater(std::string_view key) {
  static constexpr std::array<std::string_view, 5> kOptionKeys = {
      kKeyUsbVid, kKeyUsbPid, kKeyUsbBurnArea, kKeyFwOverwrite, kKeyBootCodeVer};
  for (std::string_view known : kOptionKeys) {
    if (key == known) return true;
  }
  for (const MessageDef& message : kMessageTable) {
    if (key == message.key) return true;
  }
  return false;
}

// Gives at most one warning per table entry, in key order and not in file order. White space
// around the key takes precedence over white space around the value.
std::vector<SettingsWarning> WhiteSpaceWarnings(const KeyValueTable& table) {
  std::vector<SettingsWarning> warnings;
  for (const auto& [key, value] : table.entries()) {
    const std::string_view name = Trimmed(key);
    if (!ReadByTheUpdater(name)) continue;
    if (name.size() != key.size()) {
      warnings.push_back({key, std::string(name), value, true});
    } else if (Trimmed(value).size() != value.size()) {
      warnings.push_back({key, std::string(name), value, false});
    }
  }
  return warnings;
}

}  // namespace

KeyValueReadStatus LoadSettings(Settings& settings,
                                const std::filesystem::path& file_or_directory) {
  settings.table.Clear();
  settings.read_status = KeyValueReadStatus::kMissing;
  settings.warnings.clear();
  settings.bad_values.clear();
  std::error_code error;
  // With the error_code overload a failed check does not throw but gives false; the path is then
  // taken as the file itself, and MergeKeyValueFile reports what is wrong.
  const bool is_directory = std::filesystem::is_directory(file_or_directory, error);
  const std::filesystem::path file =
      is_directory ? file_or_directory / kSettingsFileName : file_or_directory;
  const KeyValueReadStatus status = MergeKeyValueFile(file, settings.table);
  settings.file = file;
  settings.read_status = status;
  // BadOptionValues receives the whole object, so the table, file and status are filled in first.
  settings.bad_values = BadOptionValues(settings);
  // A value with white space around it that its key does not take is told about once, as a
  // bad value.
  settings.warnings = WhiteSpaceWarnings(settings.table);
  // Warnings about a spaced key stay even when a bad value has the same name: "K " and "K" are
  // separate table entries, so they are separate problems.
  std::erase_if(settings.warnings, [&settings](const SettingsWarning& warning) {
    return !warning.key_spaced &&
           std::any_of(settings.bad_values.begin(), settings.bad_values.end(),
                       [&warning](const BadSetting& bad) { return bad.key == warning.name; });
  });
  return status;
}

bool SettingPresent(const Settings& settings, std::string_view key) {
  return settings.table.Present(key);
}

std::string SettingText(const Settings& settings, std::string_view key) {
  return std::string(settings.table.Value(key));
}

std::string MessageText(const Settings& settings, std::string_view key, std::string_view fallback) {
  const std::string_view text = settings.table.Value(key);
  return std::string(text.empty() ? fallback : text);
}

// Nullopt stands for both an absent and an unreadable value; SettingPresent tells them apart. Text
// after the digits is ignored, so "12abc" gives 12.
std::optional<uint32_t> SettingUnsigned(const Settings& settings, std::string_view key) {
  if (!SettingPresent(settings, key)) return std::nullopt;
  return ParseUnsignedNumber(settings.table.Value(key), 0);
}

std::optional<int32_t> SettingSigned(const Settings& settings, std::string_view key, int base) {
  if (!SettingPresent(settings, key)) return std::nullopt;
  return ParseSignedNumber(settings.table.Value(key), base);
}

}  // namespace updater_settings
