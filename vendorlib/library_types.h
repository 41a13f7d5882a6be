#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hid_backend.h"
#include "platform/video_backend.h"
#include "vendorlib/requests.h"
#include "vendorlib/result_codes.h"

namespace vendorlib {

// Which transport the library runs on; 0 while it is not started.
enum class DeviceKind : uint8_t {
  kNone = 0,
  kVideoClass = 1,
  kHid = 2,
  kVendorVideo = 3,
  kBdaVendor = 4,
};

// Sizes of the library's tables. Nothing is ever stored beyond them.
constexpr size_t kMaxDeviceRows = 24;      // device table and HID open list
constexpr size_t kMaxListingEntries = 64;  // one category listing
constexpr size_t kKeyLength = 128;         // characters of a device path kept as a row's key
constexpr size_t kHidPathLength = 260;     // characters of a HID path kept in the open list
constexpr size_t kI2CModeEntries = 4;

// Waits of the library lock.
constexpr uint32_t kLockWaitMs = 1000;
constexpr uint32_t kCustomLockWaitMs = 100;

// The handle of one row: a filter's control (kinds 1, 3, 4) or an open HID interface (kind 2).
// Shared, so that a request in progress keeps its device alive through a stop.
struct RowControl {
  std::shared_ptr<platform::CaptureFilter> filter;
  std::shared_ptr<platform::HidConnection> hid;

  bool Empty() const { return filter == nullptr && hid == nullptr; }
};

// One row of the device table.
struct DeviceEntry {
  std::string key;  // Video Class rows: the first 128 characters of the device path
  RowControl control;
  XuKind xu_kind = XuKind::kNative;
  uint8_t new_generation = 0;  // 1: the chip is of the newer generation
};

// One pair of the I2C mode table.
struct I2CModeEntry {
  uint8_t slave = 0;
  uint8_t flags = 0;
};

}  // namespace vendorlib
