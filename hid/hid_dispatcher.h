#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "hid/hid_types.h"
#include "platform/hid_backend.h"

namespace hid {

// Parameter block of one dispatcher call, filled by the caller.
struct HidCallBlock {
  platform::HidConnection* device = nullptr;
  uint32_t report_type = 0;  // 0 input, 1 output, 2 feature
  const HidPreparsedData* preparsed = nullptr;
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  uint16_t link_collection = 0;  // 0: any collection
  uint8_t report_id = 0;
  uint8_t* report = nullptr;
  uint32_t report_length = 0;    // length passed with the report call
  uint32_t report_capacity = 0;  // bytes that `report` really holds
  std::vector<uint8_t> list;     // result bytes of the "get" codes, or the caller's input
  uint32_t list_length = 0;
  uint32_t index = 0;
  uint32_t value = 0;
};

// Outcome of the HID or parser call itself.
struct HidCallStatus {
  uint32_t failed = 0;       // 1 when the call reported failure
  uint32_t hidp_status = 0;  // written only by codes that ask the parser
  // Report calls: why the device did not take or answer the report (nothing when it did).
  std::optional<platform::ErrorCause> error;
};

// Call codes used by the bridge protocol.
constexpr uint32_t kCodeGetInputReport = 9;
constexpr uint32_t kCodeSetOutputReport = 10;

// Carries out one numbered HID call. Returns 1 when the call was carried out, whatever the
// device answered (see status.failed), and 0 for a code this dispatcher does not carry out or
// when a result list cannot be made. Codes 9 and 10 allocate nothing.
//
// Carried out: 5 flush, 6 attributes (12-byte list), 7 set feature, 8 get feature, 9 get input
// report, 10 set output report, 33 get usage value, 34 get usage value array, 36 initialise
// report, 37 max data list length, 38 max usage list length, 41 set usage value, 44 set usage
// value array (list holds list_length 32-bit little-endian values). The other codes of the
// original Windows tool have no counterpart here and return 0.
uint32_t RunHidCall(uint32_t code, HidCallBlock& block, HidCallStatus& status);

struct PackedUsageValues {
  std::vector<uint8_t> bytes;  // empty on failure
  uint32_t error = 0;          // 87 invalid parameter, 14 not enough memory, 0 on success
};

// Packs up to `report_count` values, each masked to `bit_size` bits, one after another, least
// significant bit first; values beyond `report_count` are ignored.
PackedUsageValues PackUsageValues(std::span<const uint32_t> values, uint32_t bit_size,
                                  uint32_t report_count);

}  // namespace hid
