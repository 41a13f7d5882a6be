/*
 * Sorts errno values into failure causes and puts causes into words, adding the system's own text
 * when an errno is known.
 */
#include "platform/device_error.h"

#include <errno.h>

#include <cstring>

namespace platform {

const char* DescribeCause(ErrorCause cause) {
  switch (cause) {
    case ErrorCause::kRefused:
      return "refused by the device";
    case ErrorCause::kGone:
      return "the device is gone";
    case ErrorCause::kTimedOut:
      return "the device did not answer in time";
    case ErrorCause::kInvalidAnswer:
      return "the device's answer is not valid";
    case ErrorCause::kNotSupported:
      return "not supported by the device";
    case ErrorCause::kInvalidRequest:
      return "the request does not fit";
  }
  // Reached only when `cause` holds a value outside the enumerators.
  return "failed";
}

std::string Describe(const DeviceError& error) {
  std::string text = DescribeCause(error.cause);
  if (error.system_error != 0) {
    char buffer[128];
    text += " (";
    // The GNU strerror_r returns the text, which may lie outside `buffer`, so its result is
    // appended and not the buffer.
    text += strerror_r(error.system_error, buffer, sizeof buffer);
    text += ")";
  }
  return text;
}

ErrorCause CauseFromErrno(int system_error) {
  switch (system_error) {
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case ESHUTDOWN:
      return ErrorCause::kGone;
    case ETIMEDOUT:
      return ErrorCause::kTimedOut;
    case ENOTTY:
    case ENOSYS:
    case EOPNOTSUPP:
      return ErrorCause::kNotSupported;
    default:
      // Any other errno, EIO or EACCES for example, counts as a refusal.
      return ErrorCause::kRefused;
  }
}

}  // namespace platform
