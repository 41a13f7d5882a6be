/*
 * Turns the parsed capabilities of a descriptor into one length per report: the button and value
 * lists of a kind feed the same map, and the field that ends furthest sets the length.
 */
#include "hid/report_lengths.h"

#include <algorithm>
#include <vector>

#include "hid/report_descriptor_parser.h"

namespace hid {
namespace {

template <typename Caps>
void TakeLengths(const std::vector<Caps>& caps, std::map<uint8_t, uint16_t>& lengths,
                 bool with_ids) {
  for (const Caps& cap : caps) {
    // The end is rounded up to whole bytes: offset 8 with 3 fields of 4 bits ends at bit 20, which
    // gives 3 bytes, or 4 with the ID byte.
    const uint32_t bits = cap.bit_offset + uint32_t{cap.report_count} * cap.bit_size;
    const auto bytes = static_cast<uint16_t>((bits + 7) / 8 + (with_ids ? 1 : 0));
    // A report ID met for the first time starts at 0, so the maximum below works for it too.
    uint16_t& length = lengths[cap.report_id];
    length = std::max(length, bytes);
  }
}

}  // namespace

ReportLengths ReportLengthsById(std::span<const uint8_t> report_descriptor) {
  ReportLengths lengths;
  const DescriptorParseResult parsed = ParseReportDescriptor(report_descriptor);
  if (!parsed.data) return lengths;
  for (size_t kind = 0; kind < kReportKindCount; ++kind) {
    TakeLengths(parsed.data->button_caps[kind], lengths[kind], parsed.data->uses_report_ids);
    TakeLengths(parsed.data->value_caps[kind], lengths[kind], parsed.data->uses_report_ids);
  }
  return lengths;
}

}  // namespace hid
