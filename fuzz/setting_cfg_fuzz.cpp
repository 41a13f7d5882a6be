// Feeds arbitrary bytes to the setting.cfg decoding, reader and number rules. Whatever the
// bytes, the decoded text must be valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater_settings/config_reader.h"
#include "updater_settings/text_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* codeset : {"UTF-8", "ISO-8859-15"}) {
    if (!updater_settings::IsValidUtf8(updater_settings::DecodeSettingsText(bytes, codeset)))
      std::abort();
  }
  const std::string text = updater_settings::DecodeSettingsText(bytes, "UTF-8");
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
