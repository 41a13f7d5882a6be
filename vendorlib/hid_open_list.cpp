/*
 * Finds the HID interfaces whose feature reports include both the command and the data id, and
 * opens them for reading and writing. BuildHidOpenList works in two passes: the first opens
 * interfaces for query and parses their descriptors, the second reopens those that qualified. An
 * interface that fails at either step is skipped, and a failed enumeration gives an empty list.
 */
#include "vendorlib/hid_open_list.h"

#include <algorithm>

#include "hid/report_descriptor_parser.h"
#include "vendorlib/library_types.h"

namespace vendorlib {
namespace {

constexpr uint8_t kCommandReportId = 0x87;
constexpr uint8_t kDataReportId = 0x93;

size_t FeatureDataItems(const hid::HidPreparsedData& parsed) {
  const size_t feature = hid::KindIndex(hid::ReportKind::kFeature);
  size_t items = parsed.button_caps[feature].size();
  for (const hid::HidValueCaps& caps : parsed.value_caps[feature]) {
    // A range counts each of its usages, so 1 to 3 adds 3. A reversed range adds 1, which keeps
    // the unsigned subtraction from wrapping.
    items +=
        caps.is_range && caps.usage_max >= caps.usage ? size_t{caps.usage_max} - caps.usage + 1 : 1;
  }
  return items;
}

// Opens `path` for query only and reads its report descriptor.
bool CarriesVendorReports(platform::HidBackend& backend, const std::string& path) {
  platform::HidOpenResult opened = backend.Open(path, platform::HidOpenOptions{});
  if (!opened.connection) return false;
  auto descriptor = opened.connection->ReportDescriptor();
  if (!descriptor) return false;
  hid::DescriptorParseResult parsed = hid::ParseReportDescriptor(*descriptor);
  return parsed.data && HasVendorFeatureReports(*parsed.data);
}

}  // namespace

bool HasVendorFeatureReports(const hid::HidPreparsedData& parsed) {
  const size_t items = FeatureDataItems(parsed);
  if (items < 1 || items > 3) return false;
  const auto& value_caps = parsed.value_caps[hid::KindIndex(hid::ReportKind::kFeature)];
  // Buttons and ranges can raise items above the number of value caps, so the loop needs this
  // bound: one button and two single value caps give 3 items but 2 passes.
  const size_t leading = std::min(items, value_caps.size());
  bool has_command = false;
  bool has_data = false;
  for (size_t i = 0; i < leading; ++i) {
    has_command = has_command || value_caps[i].report_id == kCommandReportId;
    has_data = has_data || value_caps[i].report_id == kDataReportId;
  }
  return has_command && has_data;
}

std::vector<HidOpenEntry> BuildHidOpenList(platform::HidBackend& backend) {
  std::vector<HidOpenEntry> list;
  auto interfaces = backend.Enumerate();
  if (!interfaces) return list;
  std::vector<std::string> kept;
  for (const platform::HidInterfaceInfo& info : *interfaces) {
    // The limit counts interfaces that qualified, so one that fails to reopen below is not
    // replaced by a later one.
    if (kept.size() == kMaxDeviceRows) break;
    if (CarriesVendorReports(backend, info.path)) kept.push_back(info.path);
  }
  platform::HidOpenOptions read_write;
  read_write.read = true;
  read_write.write = true;
  for (const std::string& path : kept) {
    platform::HidOpenResult opened = backend.Open(path, read_write);
    if (!opened.connection) continue;
    list.push_back({std::shared_ptr<platform::HidConnection>(std::move(opened.connection)),
                    path.substr(0, kHidPathLength)});
  }
  return list;
}

}  // namespace vendorlib
