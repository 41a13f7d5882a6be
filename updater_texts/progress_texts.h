#pragma once

#include <optional>
#include <string>

#include "bridge/progress_view.h"
#include "words/language.h"

// The number formats of the progress fields and of the Flash Information that "Get ID" fills.
namespace updater_texts {

// The percentage field: "41.0%"; "41.0% " (a trailing space) in the flash compare pass; empty
// for nullopt.
std::string PercentageText(const std::optional<bridge::Percentage>& percentage);

// The Flash Information fields, in their display formats.
struct FlashIdentityTexts {
  std::string device_name;        // chip name; empty when the chip is not in the table
  std::string page_size;          // "256 bytes"
  std::string sector_size;        // "65536 bytes"
  std::string total_blocks;       // "64"
  std::string flash_id;           // "22"
  std::string pages_per_sector;   // "256"
  std::string sectors_per_block;  // "1"
  std::string total_size;         // "4096 KB" (whole kilobytes, rounded down)

  bool operator==(const FlashIdentityTexts&) const = default;
};

FlashIdentityTexts FlashIdentityFields(const bridge::FlashIdentity& identity,
                                       const words::Language& language = words::English());

}  // namespace updater_texts
