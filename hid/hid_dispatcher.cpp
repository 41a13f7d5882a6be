/*
 * Carries out numbered HID calls, either on an open device connection or on a report held in
 * memory. RunHidCall clears the outcome and picks a handler. The report calls go to the
 * connection, while the usage calls look up a value capability in the preparsed data, check the
 * report against it and then read or write bits at the position it gives. Parameters and results
 * travel in the caller's HidCallBlock, the outcome in HidCallStatus. The return value tells only
 * whether the call was carried out, so a refusal by the device still comes back as 1.
 */
#include "hid/hid_dispatcher.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hid/bit_fields.h"

namespace hid {
namespace {

constexpr uint32_t kCodeFlushQueue = 5;
constexpr uint32_t kCodeGetAttributes = 6;
constexpr uint32_t kCodeSetFeature = 7;
constexpr uint32_t kCodeGetFeature = 8;
constexpr uint32_t kCodeGetUsageValue = 33;
constexpr uint32_t kCodeGetUsageValueArray = 34;
constexpr uint32_t kCodeInitializeReport = 36;
constexpr uint32_t kCodeMaxDataListLength = 37;
constexpr uint32_t kCodeMaxUsageListLength = 38;
constexpr uint32_t kCodeSetUsageValue = 41;
constexpr uint32_t kCodeSetUsageValueArray = 44;

// Ceiling for one packed value list (1 MiB), tested before the bytes are allocated.
constexpr uint64_t kMaxPackedBytes = 1u << 20;

bool ValidKind(const HidCallBlock& block) {
  return block.report_type < kReportKindCount;
}

// Gives 1 for a failed call too, because the call itself was carried out; callers have to look at
// status.failed for the answer.
uint32_t ReportCall(HidCallStatus& status, bool ok) {
  status.failed = ok ? 0 : 1;
  return 1;
}

// A report call: the device's own reason goes with a failure, so that callers can tell a
// refusal from a device that is gone. Without a connection the device is gone.
uint32_t ReportResult(HidCallStatus& status, const platform::Status& outcome) {
  status.error.reset();
  if (!outcome) status.error = outcome.cause();
  return ReportCall(status, outcome.ok());
}

platform::Status NoDevice() {
  return platform::Status::Failure(platform::ErrorCause::kGone);
}

uint32_t GetReport(HidCallBlock& block, HidCallStatus& status, bool feature) {
  if (block.device == nullptr) return ReportResult(status, NoDevice());
  if (block.report == nullptr || block.report_capacity == 0) {
    return ReportResult(status, platform::Status::DoesNotFit());
  }
  // No argument of the get calls carries the report ID, so it has to be in byte 0 before the
  // connection is asked.
  block.report[0] = block.report_id;
  const uint32_t capacity = block.report_capacity;
  return ReportResult(
      status, feature ? block.device->GetFeatureReport(block.report, capacity, block.report_length)
                      : block.device->GetInputReport(block.report, capacity, block.report_length));
}

uint32_t SetReport(HidCallBlock& block, HidCallStatus& status, bool feature) {
  if (block.device == nullptr) return ReportResult(status, NoDevice());
  if (block.report == nullptr) return ReportResult(status, platform::Status::DoesNotFit());
  // A stated length beyond the real buffer is cut down: 65 bytes stated for a 64-byte buffer sends
  // 64.
  const uint32_t length = std::min(block.report_length, block.report_capacity);
  return ReportResult(status, feature ? block.device->SetFeatureReport(block.report, length)
                                      : block.device->SetOutputReport(block.report, length));
}

uint32_t GetAttributes(HidCallBlock& block, HidCallStatus& status) {
  auto attributes = block.device ? block.device->Attributes() : std::nullopt;
  // The list is 12 bytes long even on failure, and then all zero. On success bytes 0-3 hold the
  // size 12, 4-5 the vendor ID, 6-7 the product ID and 8-9 the version, while 10-11 stay zero.
  block.list.assign(12, 0);
  block.list_length = 12;
  if (!attributes) return ReportCall(status, false);
  const uint32_t size = 12;
  std::memcpy(&block.list[0], &size, 4);
  std::memcpy(&block.list[4], &attributes->vendor_id, 2);
  std::memcpy(&block.list[6], &attributes->product_id, 2);
  std::memcpy(&block.list[8], &attributes->version_number, 2);
  return ReportCall(status, true);
}

// The value capability that the block addresses, or null.
const HidValueCaps* FindValueCaps(const HidCallBlock& block) {
  if (block.preparsed == nullptr || !ValidKind(block)) return nullptr;
  // The first match in list order wins. Collection 0 stands for any collection, so a caller cannot
  // single out the first collection, whose index is also 0.
  for (const HidValueCaps& caps : block.preparsed->value_caps[block.report_type]) {
    const bool usage_hit = caps.is_range
                               ? (block.usage >= caps.usage && block.usage <= caps.usage_max)
                               : block.usage == caps.usage;
    const bool collection_hit =
        block.link_collection == 0 || block.link_collection == caps.link_collection;
    if (caps.usage_page == block.usage_page && usage_hit && collection_hit) return &caps;
  }
  return nullptr;
}

// Sets the parser status for a usage call and tells whether the report may be worked on.
bool CheckUsageCall(const HidCallBlock& block, const HidValueCaps* caps, HidCallStatus& status) {
  status.hidp_status = kHidpStatusSuccess;
  // The order of the tests matters. FindValueCaps also gives null for missing preparsed data or a
  // bad report kind, so those get their own status before a null `caps` is taken as an unknown
  // usage. The report ID comes last because that test reads both byte 0 and `caps`.
  if (block.preparsed == nullptr) {
    status.hidp_status = kHidpStatusInvalidPreparsedData;
  } else if (!ValidKind(block)) {
    status.hidp_status = kHidpStatusInvalidReportType;
  } else if (caps == nullptr) {
    status.hidp_status = kHidpStatusUsageNotFound;
  } else if (block.report == nullptr ||
             block.report_length != block.preparsed->caps.report_byte_length[block.report_type] ||
             block.report_capacity < block.report_length) {
    status.hidp_status = kHidpStatusInvalidReportLength;
  } else if (block.preparsed->uses_report_ids && block.report[0] != caps->report_id) {
    status.hidp_status = kHidpStatusIncompatibleReportId;
  }
  status.failed = status.hidp_status == kHidpStatusSuccess ? 0 : 1;
  return status.failed == 0;
}

// Bit position of one field counted from the start of the report buffer; the 8 steps over the
// report-ID byte, which bit_offset leaves out. With bit_offset 16 and 8-bit fields, field 2 starts
// at 8 + 16 + 16 = bit 40, which is byte 5.
uint64_t FieldBit(const HidValueCaps& caps, uint32_t field) {
  return 8 + caps.bit_offset + uint64_t{field} * caps.bit_size;
}

// Reads or writes one field through block.value. In a range the distance from the lowest usage
// selects the field: usage 0x32 in the range 0x30 to 0x35 is field 2. A single usage addresses
// field 0 only; its further fields are reached through the array calls.
uint32_t UsageValue(HidCallBlock& block, HidCallStatus& status, bool set) {
  const HidValueCaps* caps = FindValueCaps(block);
  if (!CheckUsageCall(block, caps, status)) return 1;
  const uint32_t field = caps->is_range ? uint32_t{block.usage} - caps->usage : 0;
  const bool ok = set ? WriteBits(block.report, block.report_length, FieldBit(*caps, field),
                                  caps->bit_size, block.value)
                      : ReadBits(block.report, block.report_length, FieldBit(*caps, field),
                                 caps->bit_size, block.value);
  if (!ok) {
    status.hidp_status = kHidpStatusBufferTooSmall;
    status.failed = 1;
  }
  return 1;
}

// Copies all fields of one capability from the report into block.list, packed without gaps.
// Without a matching capability it returns 0 and leaves the block as it was.
uint32_t GetUsageValueArray(HidCallBlock& block, HidCallStatus& status) {
  const HidValueCaps* caps = FindValueCaps(block);
  if (caps == nullptr) return 0;
  // Field count in the low half and field width in the high half: 6 fields of 8 bits give
  // 0x00080006. This and the zeroed list are set before the report is checked, so the caller
  // learns the shape even when the check fails.
  block.value = uint32_t{caps->report_count} | (uint32_t{caps->bit_size} << 16);
  const uint64_t bits = uint64_t{caps->report_count} * caps->bit_size;
  block.list.assign(static_cast<size_t>((bits + 7) / 8), 0);
  block.list_length = static_cast<uint32_t>(block.list.size());
  if (!CheckUsageCall(block, caps, status)) return 1;
  for (uint32_t field = 0; field < caps->report_count; ++field) {
    uint32_t v = 0;
    // `v` holds 32 bits, so at most that many are moved per field; the target position still
    // advances by the full bit_size.
    const unsigned width = std::min<unsigned>(caps->bit_size, 32);
    if (!ReadBits(block.report, block.report_length, FieldBit(*caps, field), width, v) ||
        !WriteBits(block.list.data(), block.list.size(), uint64_t{field} * caps->bit_size, width,
                   v)) {
      status.hidp_status = kHidpStatusBufferTooSmall;
      status.failed = 1;
      break;
    }
  }
  return 1;
}

// Packs the caller's 32-bit values and writes them over all fields of the capability. On the way
// block.list changes from values to packed bytes and list_length from a value count to a byte
// count, even if the report check then fails. A block must therefore be refilled before it is used
// for this call again.
uint32_t SetUsageValueArray(HidCallBlock& block, HidCallStatus& status) {
  const HidValueCaps* caps = FindValueCaps(block);
  if (caps == nullptr) return 0;
  block.value = uint32_t{caps->report_count} | (uint32_t{caps->bit_size} << 16);
  // Takes the smaller of the stated count and the whole values present, so the copy stays inside
  // the list.
  std::vector<uint32_t> values(std::min<size_t>(block.list_length, block.list.size() / 4));
  if (!values.empty()) std::memcpy(values.data(), block.list.data(), values.size() * 4);
  PackedUsageValues packed = PackUsageValues(values, caps->bit_size, caps->report_count);
  if (packed.error != 0) return 0;
  block.list = std::move(packed.bytes);
  block.list_length = static_cast<uint32_t>(block.list.size());
  if (!CheckUsageCall(block, caps, status)) return 1;
  const uint64_t bits = uint64_t{caps->report_count} * caps->bit_size;
  // Goes bit by bit over the whole span, so fields of any width and alignment need no special
  // case. Fields for which the caller gave no value are overwritten with zero.
  for (uint64_t bit = 0; bit < bits; ++bit) {
    const uint32_t v = (block.list[bit / 8] >> (bit % 8)) & 1u;
    if (!WriteBits(block.report, block.report_length, 8 + caps->bit_offset + bit, 1, v)) {
      status.hidp_status = kHidpStatusBufferTooSmall;
      status.failed = 1;
      break;
    }
  }
  return 1;
}

uint32_t InitializeReport(HidCallBlock& block, HidCallStatus& status) {
  status.hidp_status = kHidpStatusSuccess;
  if (block.preparsed == nullptr || !ValidKind(block)) {
    status.hidp_status =
        block.preparsed ? kHidpStatusInvalidReportType : kHidpStatusInvalidPreparsedData;
  } else if (block.report == nullptr || block.report_capacity < block.report_length ||
             block.report_length != block.preparsed->caps.report_byte_length[block.report_type]) {
    status.hidp_status = kHidpStatusInvalidReportLength;
  } else {
    std::memset(block.report, 0, block.report_length);
    // Must follow the clearing, which wipes byte 0 too. CheckUsageCall later compares this byte
    // with the capability's report ID.
    block.report[0] = block.report_id;
  }
  status.failed = status.hidp_status == kHidpStatusSuccess ? 0 : 1;
  return 1;
}

// Upper bound for the list a caller has to provide: data indices of the report kind, or button
// usages when `usages` is set. Missing preparsed data or an unknown kind gives 0 and still counts
// as success.
uint32_t MaxListLength(HidCallBlock& block, HidCallStatus& status, bool usages) {
  uint32_t length = 0;
  if (block.preparsed != nullptr && ValidKind(block)) {
    if (!usages) {
      length = block.preparsed->caps.number_data_indices[block.report_type];
    } else {
      for (const HidButtonCaps& caps : block.preparsed->button_caps[block.report_type]) {
        // Usage page 0 in the block counts the buttons of every page.
        if (block.usage_page != 0 && caps.usage_page != block.usage_page) continue;
        // Both ends of a range count, so usages 1 to 8 add 8.
        length += caps.is_range ? uint32_t{caps.usage_max} - caps.usage + 1 : 1;
      }
    }
  }
  block.value = length;
  status.failed = 0;
  status.hidp_status = kHidpStatusSuccess;
  return 1;
}

}  // namespace

uint32_t RunHidCall(uint32_t code, HidCallBlock& block, HidCallStatus& status) {
  // hidp_status is not cleared here; it keeps its earlier value for codes that do not ask the
  // parser.
  status.failed = 0;
  status.error.reset();
  try {
    switch (code) {
      case kCodeFlushQueue:
        return ReportCall(status, block.device != nullptr);
      case kCodeGetAttributes:
        return GetAttributes(block, status);
      case kCodeSetFeature:
        return SetReport(block, status, true);
      case kCodeGetFeature:
        return GetReport(block, status, true);
      case kCodeGetInputReport:
        return GetReport(block, status, false);
      case kCodeSetOutputReport:
        return SetReport(block, status, false);
      case kCodeGetUsageValue:
        return UsageValue(block, status, false);
      case kCodeGetUsageValueArray:
        return GetUsageValueArray(block, status);
      case kCodeInitializeReport:
        return InitializeReport(block, status);
      case kCodeMaxDataListLength:
        return MaxListLength(block, status, false);
      case kCodeMaxUsageListLength:
        return MaxListLength(block, status, true);
      case kCodeSetUsageValue:
        return UsageValue(block, status, true);
      case kCodeSetUsageValueArray:
        return SetUsageValueArray(block, status);
      default:
        return 0;
    }
  } catch (const std::bad_alloc&) {
    // status.failed may still be 0 at this point, so callers have to test the return value first.
    return 0;
  }
}

PackedUsageValues PackUsageValues(std::span<const uint32_t> values, uint32_t bit_size,
                                  uint32_t report_count) {
  PackedUsageValues packed;
  if (report_count == 0) {
    packed.error = 87;
    return packed;
  }
  // Multiplied in 64 bits because two 32-bit factors can overflow. The size is rounded up to whole
  // bytes: 3 values of 12 bits are 36 bits and take 5 bytes.
  const uint64_t bits = uint64_t{report_count} * bit_size;
  if ((bits + 7) / 8 > kMaxPackedBytes) {
    packed.error = 14;
    return packed;
  }
  try {
    packed.bytes.assign(static_cast<size_t>((bits + 7) / 8), 0);
  } catch (const std::bad_alloc&) {
    packed.error = 14;
    return packed;
  }
  const unsigned width = std::min<uint32_t>(bit_size, 32);
  // With fewer values than report_count the remaining fields keep the zeros from the allocation.
  const size_t n = std::min<size_t>(values.size(), report_count);
  for (size_t j = 0; j < n; ++j) {
    // Shifting a 32-bit one by 32 is undefined, hence the separate case for full width. With 4-bit
    // fields the values 1, 2 and 3 pack into the bytes 0x21 and 0x03.
    const uint32_t mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
    WriteBits(packed.bytes.data(), packed.bytes.size(), uint64_t{j} * bit_size, width,
              values[j] & mask);
  }
  return packed;
}

}  // namespace hid
