#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vendorlib/library_types.h"

namespace vendorlib {

using DeviceTable = std::array<DeviceEntry, kMaxDeviceRows>;

// The key of a Video Class row: the first 128 characters of the device path (UTF-8 aware, so a
// character is never split).
std::string MakeDeviceKey(std::string_view device_path);

// Merges the rows a Video Class start found (`working`, in listing order, at most 24) into
// `table`, whose first `known_count` rows are the devices of the last Video Class start, so
// that a device keeps its index across restarts:
//  - no known rows: the working rows are copied in order;
//  - as many known as working rows: each known row takes the control of the working rows with
//    its key (the last one wins) and keeps its other fields;
//  - fewer known than working rows: a working row with a known key replaces that row;
//  - more known than working rows: the known rows found again take the new fields and close up
//    towards index 0 in their previous order; the others are dropped.
// A known row whose device is not found again keeps no control. A working row with a new key
// takes the index of the first known row that was not found again; when there is none it is
// appended after the known rows (after the rows kept, when the table shrank). Rows that would
// lie beyond the 24 of the table are dropped. The caller sets known_count and count to
// `working.size()`.
void MergeDeviceTable(DeviceTable& table, size_t known_count, std::vector<DeviceEntry> working);

}  // namespace vendorlib
