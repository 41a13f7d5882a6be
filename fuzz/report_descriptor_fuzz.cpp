// Feeds arbitrary bytes to the HID report-descriptor parser: it must refuse or accept, never
// read out of bounds, and an accepted descriptor's counts must match its lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "hid/report_descriptor_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hid::DescriptorParseResult result = hid::ParseReportDescriptor({data, size});
  if (result.data) {
    for (size_t kind = 0; kind < hid::kReportKindCount; ++kind) {
      if (result.data->caps.number_value_caps[kind] != result.data->value_caps[kind].size())
        std::abort();
      if (result.data->caps.number_button_caps[kind] != result.data->button_caps[kind].size())
        std::abort();
    }
  } else if (result.error.empty()) {
    std::abort();
  }
  return 0;
}
