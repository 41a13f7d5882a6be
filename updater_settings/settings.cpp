#include "updater_settings/settings.h"

#include <system_error>

namespace updater_settings {

KeyValueReadStatus LoadSettings(Settings& settings,
                                const std::filesystem::path& file_or_directory) {
  settings.table.Clear();
  std::error_code error;
  const bool is_directory = std::filesystem::is_directory(file_or_directory, error);
  const std::filesystem::path file =
      is_directory ? file_or_directory / kSettingsFileName : file_or_directory;
  return MergeKeyValueFile(file, settings.table);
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
