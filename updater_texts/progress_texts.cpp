/*
 * Formats a pass's percentage and an identified flash chip's data as display strings. Both
 * functions convert only what they are given and keep nothing between calls.
 */
#include "updater_texts/progress_texts.h"

#include <cstdio>

namespace updater_texts {

std::string PercentageText(const std::optional<bridge::Percentage>& percentage) {
  if (!percentage) return {};
  char text[32];
  // Whole tenths need no floating point: 410 is split into 410 / 10 = 41 and 410 % 10 = 0, shown
  // as "41.0%".
  const uint32_t tenths = percentage->tenths;
  std::snprintf(text, sizeof text, percentage->flash_compare ? "%u.%u%% " : "%u.%u%%", tenths / 10,
                tenths % 10);
  return text;
}

FlashIdentityTexts FlashIdentityFields(const bridge::FlashIdentity& identity,
                                       const words::Language& language) {
  FlashIdentityTexts texts;
  texts.device_name = identity.chip_name;
  texts.page_size = words::Fill(language.Translate("ProgressTexts", "%1 bytes"),
                                {std::to_string(identity.page_size)});
  texts.sector_size = words::Fill(language.Translate("ProgressTexts", "%1 bytes"),
                                  {std::to_string(identity.sector_size)});
  texts.total_blocks = std::to_string(identity.total_blocks);
  texts.flash_id = std::to_string(identity.flash_id);
  texts.pages_per_sector = std::to_string(identity.pages_per_sector);
  texts.sectors_per_block = std::to_string(identity.sectors_per_block);
  // Integer division drops a remainder: 4194304 bytes give 4096, and 1023 bytes would give 0.
  texts.total_size = words::Fill(language.Translate("ProgressTexts", "%1 KB"),
                                 {std::to_string(identity.total_size / 1024)});
  return texts;
}

}  // namespace updater_texts
