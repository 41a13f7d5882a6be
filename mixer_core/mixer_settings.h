#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "updater_settings/config_reader.h"
#include "updater_settings/settings_store.h"

// The mixer's per-user settings (volumes, mutes and the switch, as 32-bit values) and the
// defaults that "Set as default" takes from setting.cfg.
namespace mixer {

// Where the per-user values live: the key's two parts name a folder and a file in the user's
// configuration folder.
inline constexpr std::string_view kSettingsFolder = "SOFTWARE";
inline constexpr std::string_view kSettingsFile = "PeloAudio";

// The value of the switch ("iOS Record Disable" / lighting), non-zero = on.
inline constexpr std::string_view kSwitchValue = "HDCP";

// A stored value of all ones counts as absent.
inline constexpr uint32_t kAbsentValue = 0xFFFFFFFF;

// The per-user values as the window uses them. While the key is not open, reads count as
// absent and writes are skipped. The store is the user's configuration (or memory, in tests).
class SettingsKey {
 public:
  explicit SettingsKey(updater_settings::SettingsStore& store) : store_(store) {}

  void Open() { open_ = true; }
  void Close() { open_ = false; }
  bool is_open() const { return open_; }

  // The value `name`; nullopt when the key is closed, the value is not stored or unreadable,
  // or it holds 0xFFFFFFFF.
  std::optional<uint32_t> Read(std::string_view name) const;
  // Stores `value` as `name` when the key is open; the result is not looked at.
  void Write(std::string_view name, uint32_t value);

 private:
  updater_settings::SettingsStore& store_;
  bool open_ = false;
};

// A stored volume is used by its low byte; a stored mute or switch counts as 1 when not 0.
inline uint8_t VolumeOf(uint32_t stored) {
  return static_cast<uint8_t>(stored & 0xFF);
}
inline uint8_t FlagOf(uint32_t stored) {
  return stored != 0 ? 1 : 0;
}

// Volumes by channel.
struct Volumes {
  int earphone = 0;
  int mic = 0;
  int input = 0;
};

// The start volumes of a settings application for product kinds 0 to 5; nullopt for the kinds
// whose start volumes are the device's own.
std::optional<Volumes> KindStartVolumes(int32_t product_kind);

// The volumes "Set as default" forces for a product kind; nullopt keeps the file's volumes.
std::optional<Volumes> KindDefaultVolumes(int32_t product_kind);

// The setting.cfg keys of the mixer and their built-in values.
struct DefaultKey {
  std::string_view key;
  int32_t built_in;
};
inline constexpr DefaultKey kMicVolumeKey{"MIC_Volume", 6};
inline constexpr DefaultKey kInputVolumeKey{"InputAudio_Volume", 6};
inline constexpr DefaultKey kEarphoneVolumeKey{"Earphone_Volume", 15};
inline constexpr DefaultKey kMicMuteKey{"MIC_Mute", 0};
inline constexpr DefaultKey kInputMuteKey{"InputAudio_Mute", 0};
inline constexpr DefaultKey kEarphoneMuteKey{"Earphone_Mute", 0};

// What "Set as default" starts from: volumes and mutes (1 = muted).
struct DefaultValues {
  Volumes volumes;
  uint8_t mic_mute = 0;
  uint8_t input_mute = 0;
  uint8_t earphone_mute = 0;
};

// The defaults from `table`: each key with a value that starts with a decimal number (after
// white space and a sign) inside the signed 32-bit range replaces its built-in value; a volume
// takes the number's low byte, a mute is 1 when the number is not 0.
DefaultValues DefaultsFrom(const updater_settings::KeyValueTable& table);

// Merges `directory`/setting.cfg into `table` (keys read earlier stay); a missing or unreadable
// file changes nothing.
void MergeSettingFile(const std::filesystem::path& directory,
                      updater_settings::KeyValueTable& table);

}  // namespace mixer
