#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hid/hid_types.h"
#include "platform/hid_backend.h"

namespace vendorlib {

// One interface of the HID open list: the open handle (read and write) and its path.
struct HidOpenEntry {
  std::shared_ptr<platform::HidConnection> handle;
  std::string path;  // at most 260 characters
};

// True when the capabilities are those of the chip's vendor interface: one to three feature
// data items (one per feature button capability, one per feature value usage), and among the
// report ids of that many leading feature value capabilities both 0x93 and 0x87.
bool HasVendorFeatureReports(const hid::HidPreparsedData& parsed);

// Lists the present HID interfaces, opens each for query only, keeps at most 24 that carry the
// vendor feature reports, then opens those for reading and writing (one that cannot be opened
// is skipped). Whatever the vendor and product ids. The caller owns the handles.
std::vector<HidOpenEntry> BuildHidOpenList(platform::HidBackend& backend);

}  // namespace vendorlib
