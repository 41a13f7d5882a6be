#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>

#include "hid/hid_types.h"

namespace hid {

// The byte length of every report of a report descriptor, by kind (input, output, feature:
// KindIndex) and report ID: what a device sends or takes for that report. With report IDs the
// length counts the ID byte; without, the one report of each kind has ID 0 and no ID byte.
// Fields are counted up to the last data field of a report. Empty when the descriptor does not
// parse.
using ReportLengths = std::array<std::map<uint8_t, uint16_t>, kReportKindCount>;
ReportLengths ReportLengthsById(std::span<const uint8_t> report_descriptor);

}  // namespace hid
