/*
 * Searches the listed HID interfaces for the wanted vendor and product IDs and fills a record for
 * the match. FindHidDevice tries the interfaces in order until OpenHidDevice accepts one. Opening
 * connects first, then reads the descriptor and attributes, compares the IDs and sets up the
 * report buffers; a refusal at one of these steps closes the record again. HidDiscovery carries
 * the wanted IDs in and the outcome of the search out.
 */
#include "hid/hid_device_record.h"

#include <new>

#include "hid/report_descriptor_parser.h"

namespace hid {

HidDeviceRecord& HidDeviceRecord::operator=(HidDeviceRecord&& other) noexcept {
  // Without this test, self-assignment would close the very record being moved.
  if (this == &other) return *this;
  CloseHidDevice(*this);
  device_path = std::move(other.device_path);
  handle = std::move(other.handle);
  open_read = other.open_read;
  open_write = other.open_write;
  open_overlapped = other.open_overlapped;
  open_exclusive = other.open_exclusive;
  preparsed_data = std::move(other.preparsed_data);
  caps = other.caps;
  attributes = other.attributes;
  reports = std::move(other.reports);
  // Moved-from strings and lists are left in an unspecified state, so the source is closed to
  // empty them. Its caps, attributes and open flags keep their old values.
  CloseHidDevice(other);
  return *this;
}

void CloseHidDevice(HidDeviceRecord& record) {
  record.device_path.clear();
  record.device_path.shrink_to_fit();
  record.handle.reset();
  record.preparsed_data.reset();
  for (HidReportSet& set : record.reports) set = HidReportSet{};
}

// Needs the caps and parsed data that QueryDevice stores. A failed allocation can leave some
// report kinds filled and others not, so OpenHidDevice closes the record on false.
bool LoadDeviceCaps(HidDeviceRecord& record) {
  if (!record.preparsed_data) return false;
  const HidPreparsedData& parsed = *record.preparsed_data;
  try {
    for (size_t kind = 0; kind < kReportKindCount; ++kind) {
      HidReportSet& set = record.reports[kind];
      set.report_buffer.assign(record.caps.report_byte_length[kind], 0);
      set.button_caps = parsed.button_caps[kind];
      set.value_caps = parsed.value_caps[kind];
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

namespace {

// Reads attributes and the report descriptor of the open record (the parser's "preparsed data").
bool QueryDevice(HidDeviceRecord& record) {
  auto descriptor = record.handle->ReportDescriptor();
  if (!descriptor) return false;
  DescriptorParseResult parsed = ParseReportDescriptor(*descriptor);
  if (!parsed.data) return false;
  auto attributes = record.handle->Attributes();
  if (!attributes) return false;
  record.attributes = *attributes;
  record.caps = parsed.data->caps;
  record.preparsed_data = std::make_unique<const HidPreparsedData>(std::move(*parsed.data));
  return true;
}

bool IsWanted(const HidDiscovery& discovery, uint16_t vendor_id, uint16_t product_id) {
  return vendor_id == discovery.wanted_vendor_id && product_id == discovery.wanted_product_id;
}

}  // namespace

bool OpenHidDevice(HidDiscovery& discovery, platform::HidBackend& backend, const std::string& path,
                   const platform::HidOpenOptions& options, HidDeviceRecord& record) {
  CloseHidDevice(record);
  if (path.empty()) return false;
  record.device_path = path;
  platform::HidOpenResult opened = backend.Open(path, options);
  discovery.last_open_error = opened.error;
  if (!opened.connection) {
    CloseHidDevice(record);
    return false;
  }
  record.handle = std::move(opened.connection);
  record.open_read = options.read;
  record.open_write = options.write;
  record.open_overlapped = options.overlapped;
  record.open_exclusive = options.exclusive;
  // The order matters: the IDs compared are those QueryDevice has just read from the open device,
  // not those of the listing.
  if (!QueryDevice(record) ||
      !IsWanted(discovery, record.attributes.vendor_id, record.attributes.product_id) ||
      !LoadDeviceCaps(record)) {
    CloseHidDevice(record);
    return false;
  }
  discovery.device_found = true;
  return true;
}

bool FindHidDevice(HidDiscovery& discovery, platform::HidBackend& backend,
                   std::vector<HidDeviceRecord>& records, uint32_t& count) {
  discovery.device_found = false;
  discovery.found_index = HidDiscovery::kNoDevice;
  discovery.access_denied = false;
  discovery.list_failed = false;
  records.clear();
  count = 0;
  auto interfaces = backend.Enumerate();
  if (!interfaces) {
    discovery.list_failed = true;
    return false;
  }
  try {
    records.resize(20);
    uint32_t index = 0;
    for (; index < interfaces->size(); ++index) {
      // The slots grow from 20 to 40 to 80 as the index reaches the end. `slot` is taken
      // afterwards because resizing invalidates references.
      if (index == records.size()) records.resize(records.size() * 2);
      const platform::HidInterfaceInfo& info = (*interfaces)[index];
      HidDeviceRecord& slot = records[index];
      if (OpenHidDevice(discovery, backend, info.path, platform::HidOpenOptions{}, slot)) {
        discovery.found_index = index;
        break;
      }
      // A device that would not open has no attributes to compare, so the listing's IDs decide
      // whether the refusal concerns the wanted device.
      if (IsWanted(discovery, info.vendor_id, info.product_id) &&
          discovery.last_open_error == platform::HidOpenError::kAccessDenied) {
        discovery.access_denied = true;
      }
    }
    // This is where the search stopped: 3 when the fourth interface matched, or the number of
    // interfaces when none did. `records` can hold more slots than this.
    count = index;
  } catch (const std::bad_alloc&) {
    records.clear();
    count = 0;
    discovery.list_failed = true;
    return false;
  }
  // True means that the listing worked, even when no interface matched; `device_found` tells the
  // two apart.
  return true;
}

}  // namespace hid
