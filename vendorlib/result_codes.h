#pragma once

#include <cstdint>

#include "platform/device_error.h"

namespace vendorlib {

// The result codes of the library's exported functions and of its traces: 0 (S_OK) or above is
// success, negative is failure. Inside the library every request carries a platform::Status;
// these codes are made from it at the edge.
constexpr int32_t kSOk = 0;
constexpr int32_t kEFail = static_cast<int32_t>(0x80004005);
constexpr int32_t kENotImplemented = static_cast<int32_t>(0x80004001);
constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057);

// The code of `status`: S_OK, E_NOTIMPL for a request the device or system does not have,
// E_INVALIDARG for a request that does not fit, E_FAIL for every other failure.
int32_t ResultCode(const platform::Status& status);

// The result of the library's access operations: S_OK or E_FAIL.
inline int32_t AccessResult(const platform::Status& status) {
  return status.ok() ? kSOk : kEFail;
}

// The code as the traces print it ("Fail 0x80004005").
inline uint32_t TraceCode(const platform::Status& status) {
  return static_cast<uint32_t>(ResultCode(status));
}

}  // namespace vendorlib
