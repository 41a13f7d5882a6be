// The one error type of the device layers: how a system errno becomes a cause, how a failure
// reads, and which result code the library's exported functions and traces make of it.
#include "platform/device_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "devsim/faulty_backends.h"
#include "devsim/sim_video_backend.h"
#include "devsim/xu_video_device.h"
#include "vendorlib/result_codes.h"

namespace {

using platform::ErrorCause;
using platform::Status;

TEST(DeviceErrorTest, ErrnoTellsGoneTimedOutUnsupportedAndRefusedApart) {
  struct Case {
    int error;
    ErrorCause cause;
  };
  // EINVAL from the system maps to kRefused, not to kInvalidRequest, along with the general I/O
  // errors.
  for (const Case& c :
       {Case{ENODEV, ErrorCause::kGone}, Case{ESHUTDOWN, ErrorCause::kGone},
        Case{ENXIO, ErrorCause::kGone}, Case{ENOENT, ErrorCause::kGone},
        Case{ETIMEDOUT, ErrorCause::kTimedOut}, Case{ENOTTY, ErrorCause::kNotSupported},
        Case{ENOSYS, ErrorCause::kNotSupported}, Case{EOPNOTSUPP, ErrorCause::kNotSupported},
        Case{EPIPE, ErrorCause::kRefused}, Case{EIO, ErrorCause::kRefused},
        Case{EPROTO, ErrorCause::kRefused}, Case{EINVAL, ErrorCause::kRefused}}) {
    // Adds the errno to each failure message, since the loop runs the same lines for every case.
    SCOPED_TRACE(c.error);
    const Status status = Status::FromErrno(c.error);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.cause(), c.cause);
    // The raw errno is kept next to the cause, so that Describe can add the system's own reason.
    EXPECT_EQ(status.error().system_error, c.error);
  }
}

TEST(DeviceErrorTest, DescriptionNamesTheCauseAndTheSystemsReason) {
  // A system_error of 0 means there is no errno, so no reason in parentheses follows.
  EXPECT_EQ(platform::Describe({ErrorCause::kGone, 0}), "the device is gone");
  const std::string with_errno = platform::Describe({ErrorCause::kTimedOut, ETIMEDOUT});
  // rfind with position 0 is a prefix test. The text inside the parentheses comes from the system
  // and can differ between platforms, so just the start and the closing parenthesis are compared.
  EXPECT_EQ(with_errno.rfind("the device did not answer in time (", 0), 0u) << with_errno;
  EXPECT_EQ(with_errno.back(), ')');
  for (ErrorCause cause :
       {ErrorCause::kRefused, ErrorCause::kGone, ErrorCause::kTimedOut, ErrorCause::kInvalidAnswer,
        ErrorCause::kNotSupported, ErrorCause::kInvalidRequest}) {
    EXPECT_STRNE(platform::DescribeCause(cause), "") << static_cast<int>(cause);
  }
}

TEST(DeviceErrorTest, LibraryCodesComeFromTheStatus) {
  EXPECT_EQ(vendorlib::ResultCode(Status()), vendorlib::kSOk);
  EXPECT_EQ(vendorlib::ResultCode(Status::Failure(ErrorCause::kNotSupported)),
            vendorlib::kENotImplemented);
  EXPECT_EQ(vendorlib::ResultCode(Status::Failure(ErrorCause::kInvalidRequest)),
            vendorlib::kEInvalidArg);
  for (ErrorCause cause : {ErrorCause::kRefused, ErrorCause::kGone, ErrorCause::kTimedOut,
                           ErrorCause::kInvalidAnswer}) {
    EXPECT_EQ(vendorlib::ResultCode(Status::Failure(cause)), vendorlib::kEFail);
  }
  // The exported access operations answer S_OK or E_FAIL only.
  EXPECT_EQ(vendorlib::AccessResult(Status()), vendorlib::kSOk);
  EXPECT_EQ(vendorlib::AccessResult(Status::Failure(ErrorCause::kNotSupported)), vendorlib::kEFail);
  // The trace form is unsigned: 0x80004005 is the bit pattern of E_FAIL.
  EXPECT_EQ(vendorlib::TraceCode(Status::Failure(ErrorCause::kRefused)), 0x80004005u);
}

// A simulated fault keeps its cause up to the caller: a disconnected device is gone (for this
// request and every later one), a refused request is a refusal.
TEST(DeviceErrorTest, SimulatedFaultsKeepTheirCause) {
  auto sim = std::make_shared<devsim::SimVideoBackend>();
  auto chip = std::make_shared<devsim::XuVideoDevice>();
  sim->Add(platform::VideoCategory::kVideoInput, "chip", "\\\\?\\usb#1", chip);
  // The numbers count exchanges from 1, and Bind is not one of them. The probes below therefore
  // go: first passes, second is refused, third passes, fourth finds the device gone. The fifth has
  // no entry of its own and fails because the disconnect lasts.
  auto schedule = std::make_shared<devsim::FaultSchedule>(std::vector<devsim::ExchangeFault>{
      {devsim::FaultKind::kRefuse, 2}, {devsim::FaultKind::kDisconnect, 4}});
  devsim::FaultyVideoBackend backend(sim, schedule);
  // Bound through the faulty backend, not through sim, so that the schedule applies to the
  // filter's requests.
  auto filter = backend.Bind(platform::VideoCategory::kVideoInput, "\\\\?\\usb#1");
  ASSERT_NE(filter, nullptr);
  const platform::Guid unit = devsim::XuUnitGuid(devsim::XuUnitKind::kNative);
  // The node index is taken from the chip itself, so the probes address its real unit and the
  // failures come from the schedule.
  const uint32_t node = chip->UnitNodeIndex();
  EXPECT_TRUE(filter->ProbeUnit(node, unit).ok());
  EXPECT_EQ(filter->ProbeUnit(node, unit).cause(), ErrorCause::kRefused);
  EXPECT_TRUE(filter->ProbeUnit(node, unit).ok());
  EXPECT_EQ(filter->ProbeUnit(node, unit).cause(), ErrorCause::kGone);
  EXPECT_EQ(filter->ProbeUnit(node, unit).cause(), ErrorCause::kGone);
}

}  // namespace
