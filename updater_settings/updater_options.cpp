/*
 * Turns the texts of setting.cfg into the typed choices the update works with. The readers are
 * lenient: a value that is absent or does not fit becomes a default, so they report nothing.
 * BadOptionValues is the strict counterpart, which looks at the raw text of two keys and returns
 * the lines whose value the readers would otherwise map silently. The only write goes to the
 * per-user store, not to the settings.
 */
#include "updater_settings/updater_options.h"

#include <limits>
#include <optional>

#ifndef CAPTOOLS_DEFAULT_VID
#error "CAPTOOLS_DEFAULT_VID must come from the build settings"
#endif
#ifndef CAPTOOLS_DEFAULT_PID
#error "CAPTOOLS_DEFAULT_PID must come from the build settings"
#endif

// Checked at build time because the conversion to uint16_t below would quietly drop the high bits:
// 0x12345 would become 0x2345.
static_assert(CAPTOOLS_DEFAULT_VID >= 0 && CAPTOOLS_DEFAULT_VID <= 0xFFFF,
              "CAPTOOLS_DEFAULT_VID must be a 16-bit USB vendor ID");
static_assert(CAPTOOLS_DEFAULT_PID >= 0 && CAPTOOLS_DEFAULT_PID <= 0xFFFF,
              "CAPTOOLS_DEFAULT_PID must be a 16-bit USB product ID");

namespace updater_settings {

const uint16_t kDefaultVendorId = CAPTOOLS_DEFAULT_VID;
const uint16_t kDefaultProductId = CAPTOOLS_DEFAULT_PID;

namespace {

// A number above 0xFFFF gives the fallback instead of being cut to 16 bits, where 0x10000 would
// turn into ID 0.
uint16_t UsbId(const Settings& settings, std::string_view key, uint16_t fallback) {
  const std::optional<uint32_t> value = SettingUnsigned(settings, key);
  if (!value || *value > std::numeric_limits<uint16_t>::max()) return fallback;
  return static_cast<uint16_t>(*value);
}

}  // namespace

uint16_t WantedVendorId(const Settings& settings) {
  return UsbId(settings, kKeyUsbVid, kDefaultVendorId);
}

uint16_t WantedProductId(const Settings& settings) {
  return UsbId(settings, kKeyUsbPid, kDefaultProductId);
}

BurnAreaSelection BurnAreaFor(int32_t value) {
  BurnAreaSelection selection;
  selection.area_boxes_enabled = value != 0;
  // The check boxes are already decided at this point, so 5 or -1 keeps "Entire Flash" selected
  // but leaves them enabled.
  if (value < 1 || value > 4) return selection;
  selection.entire_flash = false;
  selection.other_area = true;
  selection.firmware = true;
  // With the next line this gives 1: firmware alone, 2: plus customized data, 3: plus private
  // data, 4: plus both.
  selection.private_data = value >= 3;
  selection.customized_data = value == 2 || value == 4;
  return selection;
}

BurnAreaSelection BurnAreaFromSettings(const Settings& settings) {
  return BurnAreaFor(SettingSigned(settings, kKeyUsbBurnArea, 0).value_or(0));
}

// Text is compared, not a number, so "01" selects kNoVersionCheck just as "2" does.
FwOverwritePolicy FwOverwritePolicyFor(std::string_view text) {
  if (text.empty() || text == "0") return FwOverwritePolicy::kOfferNewerOnly;
  if (text == "1") return FwOverwritePolicy::kWarnBeforeDowngrade;
  return FwOverwritePolicy::kNoVersionCheck;
}

FwOverwritePolicy FwOverwritePolicyFromSettings(const Settings& settings) {
  return FwOverwritePolicyFor(SettingText(settings, kKeyFwOverwrite));
}

namespace {

bool AllDigits(std::string_view text, std::string_view digits) {
  return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

// The whole text is one integer literal as C writes it: an optional sign, then "0x" and
// hexadecimal digits, "0" and octal digits, or decimal digits. No white space around it.
bool IsWholeIntegerLiteral(std::string_view text) {
  // One sign at most is taken off; in "+-1" the second sign remains and fails the digit tests.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.starts_with("0x") || text.starts_with("0X"))
    return AllDigits(text.substr(2), "0123456789abcdefABCDEF");
  // A lone "0" has no digits after the prefix, so it is accepted by its length; "03" is octal,
  // "08" is not a literal.
  if (text.starts_with('0')) return text.size() == 1 || AllDigits(text.substr(1), "01234567");
  return AllDigits(text, "0123456789");
}

bool IsBurnAreaValue(std::string_view text) {
  if (!IsWholeIntegerLiteral(text)) return false;
  // The literal test lets a sign through, so "-1" gets this far and is turned down by the range.
  const std::optional<int32_t> value = ParseSignedNumber(text, 0);
  return value && *value >= 0 && *value <= 4;
}

bool IsOverwritePolicyValue(std::string_view text) {
  return text == "0" || text == "1" || text == "2";
}

}  // namespace

std::vector<BadSetting> BadOptionValues(const Settings& settings) {
  std::vector<BadSetting> bad;
  for (const auto& [key, valid] : {std::pair{kKeyUsbBurnArea, &IsBurnAreaValue},
                                   std::pair{kKeyFwOverwrite, &IsOverwritePolicyValue}}) {
    const std::string_view value = settings.table.Value(key);
    // An empty value is skipped, since it counts as not set.
    if (!value.empty() && !valid(value))
      bad.push_back({std::string(key), std::string(value), settings.table.Line(key)});
  }
  return bad;
}

bool ShowBootCodeVersion(const Settings& settings) {
  return SettingSigned(settings, kKeyBootCodeVer, 10).value_or(0) != 0;
}

bool WriteIsAccessAll(SettingsStore& store, bool entire_flash_checked) {
  return store.WriteValue(kStoreSection, kStoreIsAccessAll, entire_flash_checked ? 1u : 0u);
}

}  // namespace updater_settings
