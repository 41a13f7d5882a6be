/*
 * Merges a new scan into the device table while keeping known devices at their indexes where
 * possible. MergeDeviceTable limits both counts to the table size and picks a merge by comparing
 * them; rows are matched by key alone. The same-count and grown merges leave known rows in place
 * and let PlaceNewRows fill the gaps, while the shrunk merge closes the gaps first and then
 * appends.
 */
#include "vendorlib/device_table.h"

#include <algorithm>
#include <optional>

namespace vendorlib {
namespace {

// Index of the first of the `known` rows with `key`.
std::optional<size_t> FindKnown(const DeviceTable& table, size_t known, const std::string& key) {
  for (size_t i = 0; i < known; ++i) {
    if (table[i].key == key) return i;
  }
  return std::nullopt;
}

bool KeyListed(const std::vector<DeviceEntry>& working, const std::string& key) {
  return std::any_of(working.begin(), working.end(),
                     [&](const DeviceEntry& w) { return w.key == key; });
}

// Puts the rows with keys not among the first `known` rows into the rows of `free_rows` in
// order, then from `next_free` on; rows that do not fit the table are dropped.
void PlaceNewRows(DeviceTable& table, size_t known, std::vector<DeviceEntry>& working,
                  const std::vector<size_t>& free_rows, size_t next_free) {
  size_t used = 0;
  for (DeviceEntry& row : working) {
    // Searches the table as it fills: once a new row sits in a freed place below known, a second
    // working row with its key is skipped. The optional is tested, not the index, so a match at
    // row 0 counts.
    if (FindKnown(table, known, row.key)) continue;
    if (used < free_rows.size()) {
      table[free_rows[used++]] = std::move(row);
    } else if (next_free < table.size()) {
      table[next_free++] = std::move(row);
    }
  }
}

void MergeSameCount(DeviceTable& table, size_t known, std::vector<DeviceEntry>& working) {
  std::vector<size_t> gone;
  for (size_t i = 0; i < known; ++i) {
    bool found = false;
    for (const DeviceEntry& row : working) {
      if (row.key != table[i].key) continue;
      table[i].control = row.control;
      found = true;
    }
    if (!found) {
      table[i].control = {};
      gone.push_back(i);
    }
  }
  // Passing table.size() as next_free turns appending off, so new rows can only take freed places.
  // Known A B C with working A C D puts D in row 1.
  PlaceNewRows(table, known, working, gone, table.size());
}

void MergeGrown(DeviceTable& table, size_t known, std::vector<DeviceEntry>& working) {
  std::vector<bool> found(known, false);
  for (const DeviceEntry& row : working) {
    if (auto i = FindKnown(table, known, row.key)) {
      // Copied, not moved, because PlaceNewRows reads row.key again to recognize the row as known.
      table[*i] = row;
      found[*i] = true;
    }
  }
  std::vector<size_t> gone;
  for (size_t i = 0; i < known; ++i) {
    if (found[i]) continue;
    table[i].control = {};
    gone.push_back(i);
  }
  // Known A B with working B C D: C takes A's row 0, and D is appended at row 2.
  PlaceNewRows(table, known, working, gone, known);
}

void MergeShrunk(DeviceTable& table, size_t known, std::vector<DeviceEntry>& working) {
  size_t kept = 0;
  for (size_t i = 0; i < known; ++i) {
    if (!KeyListed(working, table[i].key)) continue;
    DeviceEntry taken;
    for (const DeviceEntry& row : working) {
      if (row.key == table[i].key) taken = row;  // the last one with the key
    }
    // kept never passes i, so this write cannot overwrite a known row that is still to be
    // examined.
    table[kept++] = std::move(taken);
  }
  std::vector<DeviceEntry> fresh;
  for (DeviceEntry& row : working) {
    if (!FindKnown(table, kept, row.key)) fresh.push_back(std::move(row));
  }
  // Known A B C with working C D: C has moved to row 0, rows 1 and 2 are cleared here, and D then
  // takes row 1.
  for (size_t i = kept; i < known; ++i) table[i] = DeviceEntry{};
  for (DeviceEntry& row : fresh) {
    if (kept < table.size()) table[kept++] = std::move(row);
  }
}

}  // namespace

std::string MakeDeviceKey(std::string_view device_path) {
  size_t characters = 0;
  size_t end = 0;
  // Counts characters but advances by bytes, so a two-byte character adds 2 to end and 1 to
  // characters. A path shorter than the limit is returned whole.
  while (end < device_path.size() && characters < kKeyLength) {
    ++end;  // the lead byte, then its continuation bytes
    while (end < device_path.size() &&
           (static_cast<unsigned char>(device_path[end]) & 0xC0) == 0x80)
      ++end;
    ++characters;
  }
  return std::string(device_path.substr(0, end));
}

void MergeDeviceTable(DeviceTable& table, size_t known_count, std::vector<DeviceEntry> working) {
  const size_t known = std::min(known_count, table.size());
  if (working.size() > table.size()) working.resize(table.size());
  const size_t n = working.size();
  if (known == 0) {
    std::move(working.begin(), working.end(), table.begin());
  } else if (known == n) {
    MergeSameCount(table, known, working);
  } else if (known < n) {
    MergeGrown(table, known, working);
  } else {
    MergeShrunk(table, known, working);
  }
}

}  // namespace vendorlib
