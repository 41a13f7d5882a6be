#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device_error.h"

namespace platform {

// Identity of one HID interface as the system lists it, before it is opened.
struct HidInterfaceInfo {
  std::string path;  // what Open takes (a /dev/hidrawN node on Linux)
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

// Vendor, product and release number of an open HID interface.
struct HidAttributes {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t version_number = 0;
};

struct HidOpenOptions {
  bool read = false;
  bool write = false;
  bool overlapped = false;
  bool exclusive = false;
};

// One open HID interface. Each call is one request to the device; nothing is cached.
// A connection is used by one thread at a time.
class HidConnection {
 public:
  virtual ~HidConnection() = default;

  virtual std::optional<HidAttributes> Attributes() = 0;
  // The raw report descriptor; nullopt when the system cannot give it.
  virtual std::optional<std::vector<uint8_t>> ReportDescriptor() = 0;

  // Asks the device for an input report. `buffer[0]` holds the report ID. `requested_length`
  // goes to the device unchanged, even when it is larger than the buffer (the bridge reads a
  // sub-command from its high byte); at most `buffer_size` bytes of the answer are kept.
  // A failure says why: refused, gone, timed out (a backend that cannot tell says refused).
  virtual Status GetInputReport(uint8_t* buffer, size_t buffer_size, uint32_t requested_length) = 0;
  // Sends `length` bytes of `report` (byte 0 the report ID) as an output report.
  virtual Status SetOutputReport(const uint8_t* report, size_t length) = 0;
  // Feature reports, with the same rules as the input and output reports.
  virtual Status GetFeatureReport(uint8_t* buffer, size_t buffer_size,
                                  uint32_t requested_length) = 0;
  virtual Status SetFeatureReport(const uint8_t* report, size_t length) = 0;
};

enum class HidOpenError { kNone, kNotFound, kAccessDenied, kOther };

struct HidOpenResult {
  std::unique_ptr<HidConnection> connection;  // null on failure
  HidOpenError error = HidOpenError::kNone;
};

// Lists and opens HID interfaces. Linux: hidraw through libudev; tests and --simulate: devsim.
class HidBackend {
 public:
  virtual ~HidBackend() = default;
  // Present HID interfaces in the system's order; nullopt when the list cannot be obtained.
  virtual std::optional<std::vector<HidInterfaceInfo>> Enumerate() = 0;
  virtual HidOpenResult Open(const std::string& path, const HidOpenOptions& options) = 0;
};

}  // namespace platform
