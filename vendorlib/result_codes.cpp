/*
 * Reduces a platform status to one of four signed codes, with causes that have no case of their
 * own becoming the general failure.
 */
#include "vendorlib/result_codes.h"

namespace vendorlib {

int32_t ResultCode(const platform::Status& status) {
  if (status.ok()) return kSOk;
  switch (status.cause()) {
    case platform::ErrorCause::kNotSupported:
      return kENotImplemented;
    case platform::ErrorCause::kInvalidRequest:
      return kEInvalidArg;
    default:
      return kEFail;
  }
}

}  // namespace vendorlib
