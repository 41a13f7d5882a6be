// Feeds arbitrary text to the setting.cfg reader and its number rules.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater_settings/config_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  updater_settings::KeyValueTable table;
  updater_settings::MergeKeyValueLines(text, table);
  for (const auto& [key, value] : table.entries()) {
    for (int base : {0, 10, 16}) {
      updater_settings::ParseUnsignedNumber(value, base);
      updater_settings::ParseSignedNumber(value, base);
    }
  }
  return 0;
}
