#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace updater_settings {

// The per-user settings store: named 32-bit values grouped in sections. Which user, company
// and program the values belong to is the concrete store's business (the desktop program
// backs it with QSettings under its organisation and application name).
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The value `name` of `section`; nullopt when it is not stored or cannot be read.
  virtual std::optional<uint32_t> ReadValue(std::string_view section, std::string_view name) = 0;
  // Stores `value` as `name` of `section`; false when it could not be stored.
  virtual bool WriteValue(std::string_view section, std::string_view name, uint32_t value) = 0;
};

// Keeps the values in memory for the life of the object: tests and the terminal programs.
class MemorySettingsStore final : public SettingsStore {
 public:
  std::optional<uint32_t> ReadValue(std::string_view section, std::string_view name) override;
  bool WriteValue(std::string_view section, std::string_view name, uint32_t value) override;
  size_t size() const { return values_.size(); }

 private:
  std::map<std::pair<std::string, std::string>, uint32_t> values_;
};

}  // namespace updater_settings
