/*
 * Reads and writes the mixer's per-user values through a store and works out default volumes and
 * mutes. A closed key, a missing value and the all-ones value all come out of a read as nullopt,
 * so callers handle one case. The setting file's defaults pass through a table that
 * MergeSettingFile fills and DefaultsFrom then reads, while two switches on the product kind
 * supply fixed volumes.
 */
#include "mixer_core/mixer_settings.h"

#include "updater_settings/settings.h"

namespace mixer {
namespace {

// The values sit at the top of their file, in no section.
constexpr std::string_view kNoSection = "";

int32_t NumberOr(const updater_settings::KeyValueTable& table, const DefaultKey& key) {
  const std::string_view text = table.Value(key.key);
  if (text.empty()) return key.built_in;
  // Text that does not parse falls back just as a missing key does, so a bad entry costs only its
  // own default.
  return updater_settings::ParseSignedNumber(text, 10).value_or(key.built_in);
}

// The result is 0 to 255 whatever the sign: 300 gives 44 and -1 gives 255. No slider range is
// applied here.
int LowByte(int32_t number) {
  return static_cast<int>(static_cast<uint32_t>(number) & 0xFF);
}

}  // namespace

std::optional<uint32_t> SettingsKey::Read(std::string_view name) const {
  if (!open_) return std::nullopt;
  const std::optional<uint32_t> value = store_.ReadValue(kNoSection, name);
  // A written 0xFFFFFFFF therefore reads back as absent.
  if (!value || *value == kAbsentValue) return std::nullopt;
  return value;
}

void SettingsKey::Write(std::string_view name, uint32_t value) {
  if (open_) store_.WriteValue(kNoSection, name, value);
}

std::optional<Volumes> KindStartVolumes(int32_t product_kind) {
  switch (product_kind) {
    case 0:
      // The order is earphone, mic, input: kind 0 gets earphone 18, mic 8, input 2.
      return Volumes{18, 8, 2};
    case 1:
    case 2:
    case 3:
    case 4:
      return Volumes{9, 6, 6};
    case 5:
      return Volumes{9, 6, 5};
    default:
      return std::nullopt;
  }
}

// Differs from KindStartVolumes only for kind 2, whose input is 5 here and 6 there.
std::optional<Volumes> KindDefaultVolumes(int32_t product_kind) {
  switch (product_kind) {
    case 0:
      return Volumes{18, 8, 2};
    case 1:
    case 3:
    case 4:
      return Volumes{9, 6, 6};
    case 2:
    case 5:
      return Volumes{9, 6, 5};
    default:
      return std::nullopt;
  }
}

DefaultValues DefaultsFrom(const updater_settings::KeyValueTable& table) {
  DefaultValues values;
  values.volumes.mic = LowByte(NumberOr(table, kMicVolumeKey));
  values.volumes.input = LowByte(NumberOr(table, kInputVolumeKey));
  values.volumes.earphone = LowByte(NumberOr(table, kEarphoneVolumeKey));
  values.mic_mute = NumberOr(table, kMicMuteKey) != 0 ? 1 : 0;
  values.input_mute = NumberOr(table, kInputMuteKey) != 0 ? 1 : 0;
  values.earphone_mute = NumberOr(table, kEarphoneMuteKey) != 0 ? 1 : 0;
  return values;
}

void MergeSettingFile(const std::filesystem::path& directory,
                      updater_settings::KeyValueTable& table) {
  updater_settings::MergeKeyValueFile(directory / updater_settings::kSettingsFileName, table);
}

}  // namespace mixer
