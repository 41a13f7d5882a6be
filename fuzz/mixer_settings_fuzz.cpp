// Feeds arbitrary text as setting.cfg to the mixer's defaults: every key's value is read as a
// decimal number (white space, a sign, digits) in the signed 32-bit range or keeps its built-in
// value; a volume is the number's low byte and a mute is 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mixer_core/mixer_settings.h"
#include "updater_settings/config_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  updater_settings::KeyValueTable table;
  updater_settings::MergeKeyValueLines(text, table);
  const mixer::DefaultValues values = mixer::DefaultsFrom(table);
  for (const int volume : {values.volumes.earphone, values.volumes.mic, values.volumes.input}) {
    if (volume < 0 || volume > 255) std::abort();
  }
  for (const uint8_t mute : {values.mic_mute, values.input_mute, values.earphone_mute}) {
    if (mute > 1) std::abort();
  }
  return 0;
}
