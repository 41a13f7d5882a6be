#pragma once

#include <optional>
#include <string>

namespace platform {

// Why a request to a device failed, as far as the system could tell.
enum class ErrorCause {
  kRefused,         // the device (or its driver) answered the request with an error
  kGone,            // the device is no longer there (unplugged, or its node went away)
  kTimedOut,        // the device did not answer in time
  kInvalidAnswer,   // the device answered, but not with what the request asks for
  kNotSupported,    // the device or this system has no such request
  kInvalidRequest,  // the request itself does not fit (an argument out of range)
};

// One failed request: its cause and, when the system gave one, the errno behind it.
struct DeviceError {
  ErrorCause cause = ErrorCause::kRefused;
  int system_error = 0;
};

// A few words for `cause` ("refused by the device", ...).
const char* DescribeCause(ErrorCause cause);
// The cause's words, with the system's text of the errno when there is one.
std::string Describe(const DeviceError& error);
// The cause an errno of a device call stands for.
ErrorCause CauseFromErrno(int system_error);

// The outcome of one request: success, or the error that stopped it.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(DeviceError error) : error_(error) {}  // NOLINT: an error is a failed status
  static Status Failure(ErrorCause cause, int system_error = 0) {
    return Status(DeviceError{cause, system_error});
  }
  // A request that does not fit (an argument out of range): refused before anything is sent.
  static Status DoesNotFit() { return Failure(ErrorCause::kInvalidRequest); }
  static Status FromErrno(int system_error) {
    return Failure(CauseFromErrno(system_error), system_error);
  }

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // The error of a failed status; a successful one answers kRefused (never read it then).
  DeviceError error() const { return error_.value_or(DeviceError{}); }
  ErrorCause cause() const { return error().cause; }

 private:
  std::optional<DeviceError> error_;
};

}  // namespace platform
