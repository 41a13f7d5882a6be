#include "updater_settings/settings.h"

#include <array>
#include <system_error>

#include "updater_settings/updater_messages.h"
#include "updater_settings/updater_options.h"

namespace updater_settings {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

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

std::vector<std::string> WhiteSpaceWarnings(const KeyValueTable& table) {
  std::vector<std::string> warnings;
  for (const auto& [key, value] : table.entries()) {
    const std::string_view name = Trimmed(key);
    if (!ReadByTheUpdater(name)) continue;
    if (name.size() != key.size()) {
      warnings.push_back(
          "setting.cfg: the key \"" + key + "\" has white space around " + std::string(name) +
          "; the key is read as written, so that line does not set " + std::string(name) + ".");
    } else if (Trimmed(value).size() != value.size()) {
      warnings.push_back("setting.cfg: the value of " + key + " has white space around it (\"" +
                         value + "\"); it is used as written.");
    }
  }
  return warnings;
}

std::string ProblemText(const std::filesystem::path& file, KeyValueReadStatus status) {
  const std::string head = "The settings file " + file.string() + " is there but ";
  const std::string tail =
      ", so its USB_Burn_Area and FW_Overwrite cannot be followed; the update is not offered "
      "until the file can be read or is removed.";
  switch (status) {
    case KeyValueReadStatus::kNotRegularFile:
      return head + "is not a regular file" + tail;
    case KeyValueReadStatus::kUnreadable:
      return head + "cannot be read" + tail;
    case KeyValueReadStatus::kTooLarge:
      return head + "is larger than a settings file can be" + tail;
    case KeyValueReadStatus::kRead:
    case KeyValueReadStatus::kMissing:
      break;
  }
  return {};
}

}  // namespace

KeyValueReadStatus LoadSettings(Settings& settings,
                                const std::filesystem::path& file_or_directory) {
  settings.table.Clear();
  settings.problem.clear();
  settings.warnings.clear();
  std::error_code error;
  const bool is_directory = std::filesystem::is_directory(file_or_directory, error);
  const std::filesystem::path file =
      is_directory ? file_or_directory / kSettingsFileName : file_or_directory;
  const KeyValueReadStatus status = MergeKeyValueFile(file, settings.table);
  settings.problem = ProblemText(file, status);
  settings.warnings = WhiteSpaceWarnings(settings.table);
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

std::optional<uint32_t> SettingUnsigned(const Settings& settings, std::string_view key) {
  if (!SettingPresent(settings, key)) return std::nullopt;
  return ParseUnsignedNumber(settings.table.Value(key), 0);
}

std::optional<int32_t> SettingSigned(const Settings& settings, std::string_view key, int base) {
  if (!SettingPresent(settings, key)) return std::nullopt;
  return ParseSignedNumber(settings.table.Value(key), base);
}

}  // namespace updater_settings
