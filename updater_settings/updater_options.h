#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "updater_settings/settings.h"
#include "updater_settings/settings_store.h"

namespace updater_settings {

// The setting.cfg keys the updater reads besides its messages.
inline constexpr std::string_view kKeyUsbVid = "USB_VID";
inline constexpr std::string_view kKeyUsbPid = "USB_PID";
inline constexpr std::string_view kKeyUsbBurnArea = "USB_Burn_Area";
inline constexpr std::string_view kKeyFwOverwrite = "FW_Overwrite";
inline constexpr std::string_view kKeyBootCodeVer = "Boot_code_ver";

// The capture device's own USB IDs, used when setting.cfg names none (build settings
// CAPTOOLS_DEFAULT_VID and CAPTOOLS_DEFAULT_PID).
extern const uint16_t kDefaultVendorId;
extern const uint16_t kDefaultProductId;

// The vendor and product ID of the device to look for: `USB_VID` / `USB_PID` when set to a
// number that fits 16 bits, else the built-in default.
uint16_t WantedVendorId(const Settings& settings);
uint16_t WantedProductId(const Settings& settings);

// The initial state of the flash-area controls of the USB update.
struct BurnAreaSelection {
  bool entire_flash = true;         // "Entire Flash"
  bool other_area = false;          // "Other Area"
  bool firmware = false;            // "Firmware"
  bool private_data = false;        // "Private Data"
  bool customized_data = false;     // "Customized Data"
  bool area_boxes_enabled = false;  // the three area check boxes can be changed

  bool operator==(const BurnAreaSelection&) const = default;
};

// The selection for a `USB_Burn_Area` value: 1 to 4 pick "Other Area" with their areas, 0 and
// every other value "Entire Flash". Any non-zero value enables the area check boxes.
BurnAreaSelection BurnAreaFor(int32_t value);
// The selection for the file's `USB_Burn_Area` (C literal rules); absent or not a number is 0.
BurnAreaSelection BurnAreaFromSettings(const Settings& settings);

// The update policy `FW_Overwrite`, compared as exact text.
enum class FwOverwritePolicy {
  kOfferNewerOnly,       // "0" or absent: Update only when some file is newer or equal
  kWarnBeforeDowngrade,  // "1": warn for each firmware older than the device's, then go on
  kNoVersionCheck,       // any other text: neither the check nor the warning
};
FwOverwritePolicy FwOverwritePolicyFor(std::string_view text);
FwOverwritePolicy FwOverwritePolicyFromSettings(const Settings& settings);

// The lines of `settings` whose USB_Burn_Area is not an area number (0 to 4, written as a C
// integer literal with nothing around it) or whose FW_Overwrite is not a policy ("0", "1" or
// "2"); values the file does not set are the defaults and fine.
std::vector<BadSetting> BadOptionValues(const Settings& settings);

// True when `Boot_code_ver` is a non-zero decimal number: the MCU version is then shown with
// the boot loader version in front. Absent or not a number is 0.
bool ShowBootCodeVersion(const Settings& settings);

// Where the updater keeps its one per-user value.
inline constexpr std::string_view kStoreCompany = "Qor UVC Applications";
inline constexpr std::string_view kStoreApplication = "burnbox";
inline constexpr std::string_view kStoreSection = "Settings";
inline constexpr std::string_view kStoreIsAccessAll = "IsAccessAll";

// Stores `IsAccessAll`: 1 when "Entire Flash" is checked, else 0. The program never reads it.
// Returns what the store returned.
bool WriteIsAccessAll(SettingsStore& store, bool entire_flash_checked);

}  // namespace updater_settings
