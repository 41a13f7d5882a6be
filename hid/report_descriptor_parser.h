#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "hid/hid_types.h"

namespace hid {

struct DescriptorParseResult {
  std::optional<HidPreparsedData> data;  // set on success
  std::string error;                     // why the descriptor was refused, otherwise empty
};

// Parses a HID report descriptor into capabilities as the HID parser reports them: report byte
// lengths with the report-ID byte, button and value capabilities per report kind in descriptor
// order, data indices and link collections. The bytes come from devices and are not trusted:
// a malformed or oversized descriptor gives an error, never a read past its end.
DescriptorParseResult ParseReportDescriptor(std::span<const uint8_t> descriptor);

}  // namespace hid
