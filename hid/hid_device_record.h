#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hid/hid_types.h"
#include "platform/hid_backend.h"

namespace hid {

// Buffers and capabilities of one report kind of an open device.
struct HidReportSet {
  std::vector<uint8_t> report_buffer;  // zero-filled, the kind's report byte length
  std::vector<HidButtonCaps> button_caps;
  std::vector<HidValueCaps> value_caps;  // descriptor order
};

// One opened HID interface. Move-only: moving hands over the handle, the parsed descriptor and
// every buffer; the source is left closed.
struct HidDeviceRecord {
  std::string device_path;
  std::unique_ptr<platform::HidConnection> handle;  // null when closed
  bool open_read = false;
  bool open_write = false;
  bool open_overlapped = false;
  bool open_exclusive = false;
  std::unique_ptr<const HidPreparsedData> preparsed_data;
  HidCaps caps;
  platform::HidAttributes attributes;
  std::array<HidReportSet, kReportKindCount> reports;  // input, output, feature

  HidDeviceRecord() = default;
  HidDeviceRecord(HidDeviceRecord&& other) noexcept { *this = std::move(other); }
  HidDeviceRecord& operator=(HidDeviceRecord&& other) noexcept;
  HidDeviceRecord(const HidDeviceRecord&) = delete;
  HidDeviceRecord& operator=(const HidDeviceRecord&) = delete;

  bool IsOpen() const { return handle != nullptr; }
  HidReportSet& Reports(ReportKind kind) { return reports[KindIndex(kind)]; }
  const HidReportSet& Reports(ReportKind kind) const { return reports[KindIndex(kind)]; }
};

// Process-wide discovery state of one program (one device per process).
struct HidDiscovery {
  static constexpr uint32_t kNoDevice = 0xFFFF;
  bool device_found = false;
  uint32_t found_index = kNoDevice;
  uint16_t wanted_vendor_id = 0;
  uint16_t wanted_product_id = 0;
  // Set when an interface with the wanted IDs was listed but could not be opened for lack of
  // permission, so that callers can point at the udev rule.
  bool access_denied = false;
  // Set when the last search could not obtain the list of HID interfaces at all.
  bool list_failed = false;
  platform::HidOpenError last_open_error = platform::HidOpenError::kNone;
};

// Opens `path`, reads attributes and capabilities, and keeps it only when it has the wanted
// IDs. On true the record is open and complete and `discovery.device_found` is set; on false
// the record holds nothing.
bool OpenHidDevice(HidDiscovery& discovery, platform::HidBackend& backend, const std::string& path,
                   const platform::HidOpenOptions& options, HidDeviceRecord& record);

// Allocates the report buffers and copies the capability arrays of an open record.
bool LoadDeviceCaps(HidDeviceRecord& record);

// Releases everything the record owns; safe to call again on the same record.
void CloseHidDevice(HidDeviceRecord& record);

// Looks through the present HID interfaces for the wanted IDs, in the system's order, and stops
// at the first one that opens completely. `records` receives the discovery array (20 slots,
// doubled whenever full); `count` the member index at which the search ended. Returns false only
// when the list cannot be obtained or memory runs out (then `records` is empty). The caller
// reads `discovery.device_found` and `found_index`.
bool FindHidDevice(HidDiscovery& discovery, platform::HidBackend& backend,
                   std::vector<HidDeviceRecord>& records, uint32_t& count);

}  // namespace hid
