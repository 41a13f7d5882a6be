#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace hid {

// The three report kinds, numbered as the HID parser numbers them.
enum class ReportKind : uint8_t { kInput = 0, kOutput = 1, kFeature = 2 };
constexpr size_t kReportKindCount = 3;
constexpr size_t KindIndex(ReportKind kind) {
  return static_cast<size_t>(kind);
}

// Status words of the parser calls.
constexpr uint32_t kHidpStatusSuccess = 0x00110000;
constexpr uint32_t kHidpStatusInvalidPreparsedData = 0xC0110001;
constexpr uint32_t kHidpStatusInvalidReportType = 0xC0110002;
constexpr uint32_t kHidpStatusInvalidReportLength = 0xC0110003;
constexpr uint32_t kHidpStatusUsageNotFound = 0xC0110004;
constexpr uint32_t kHidpStatusBufferTooSmall = 0xC0110007;
constexpr uint32_t kHidpStatusIncompatibleReportId = 0xC011000A;

// Top-level summary of a device's reports: lengths include the report-ID byte.
struct HidCaps {
  uint16_t usage = 0;
  uint16_t usage_page = 0;
  std::array<uint16_t, kReportKindCount> report_byte_length{};
  uint16_t number_link_collection_nodes = 0;
  std::array<uint16_t, kReportKindCount> number_button_caps{};
  std::array<uint16_t, kReportKindCount> number_value_caps{};
  std::array<uint16_t, kReportKindCount> number_data_indices{};
};

// Fields shared by button and value capabilities. `usage` is the single usage of a non-range
// capability and the lowest usage of a range (the two share one place); likewise data_index.
struct HidCapsCommon {
  uint16_t usage_page = 0;
  uint8_t report_id = 0;
  bool is_alias = false;
  uint16_t bit_field = 0;  // the main item's flags (data/constant, array/variable, ...)
  uint16_t link_collection = 0;
  uint16_t link_usage = 0;
  uint16_t link_usage_page = 0;
  bool is_range = false;
  bool is_absolute = true;
  uint16_t usage = 0;
  uint16_t usage_max = 0;
  uint16_t data_index = 0;
  uint16_t data_index_max = 0;
  // Where the fields sit: the first field's bit offset in the report after the report-ID
  // byte, the number of fields and their width.
  uint32_t bit_offset = 0;
  uint16_t report_count = 0;
  uint16_t bit_size = 0;
};

struct HidButtonCaps : HidCapsCommon {};

struct HidValueCaps : HidCapsCommon {
  bool has_null = false;
  int32_t logical_min = 0;
  int32_t logical_max = 0;
  int32_t physical_min = 0;
  int32_t physical_max = 0;
  uint32_t units = 0;
  uint32_t units_exp = 0;
};

struct HidLinkCollectionNode {
  uint16_t usage = 0;
  uint16_t usage_page = 0;
  uint16_t parent = 0;
  uint16_t number_of_children = 0;
  uint8_t collection_type = 0;
};

// Everything the parser learnt from one report descriptor.
struct HidPreparsedData {
  HidCaps caps;
  std::array<std::vector<HidButtonCaps>, kReportKindCount> button_caps;
  std::array<std::vector<HidValueCaps>, kReportKindCount> value_caps;
  std::vector<HidLinkCollectionNode> link_collections;
  bool uses_report_ids = false;
};

}  // namespace hid
