/*
 * Keeps the values in a map keyed by section and name together, so one name can hold different
 * values in two sections.
 */
#include "updater_settings/settings_store.h"

namespace updater_settings {

std::optional<uint32_t> MemorySettingsStore::ReadValue(std::string_view section,
                                                       std::string_view name) {
  const auto found = values_.find({std::string(section), std::string(name)});
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

bool MemorySettingsStore::WriteValue(std::string_view section, std::string_view name,
                                     uint32_t value) {
  // Adds the entry or overwrites the value already there.
  values_[{std::string(section), std::string(name)}] = value;
  return true;
}

}  // namespace updater_settings
