// The engineering accesses against the simulated bridge: a refused, lost or garbled report is a
// failure with its cause, never a success, and a failed access hands back nothing it read.
#include "bridge/engineering_access.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/bridge_fixture.h"

namespace {

using bridge::AccessResult;
using platform::ErrorCause;
using testing_support::BridgeFixture;

class EngineeringAccessTest : public BridgeFixture {
 protected:
  void SetUp() override {
    // The base fixture has to come first: the check below reads what it sets up.
    BridgeFixture::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so no access is tried on a bridge
    // that did not open.
    ASSERT_TRUE(opened);
  }
  // The next access's exchange `at` (from 1) goes wrong as `plan` says.
  void Fault(devsim::FaultPlan plan) { machine.faults->SetPlan(plan); }
};

TEST_F(EngineeringAccessTest, AWriteTheDeviceRefusedOrLostFailsWithItsCauseOrWhatItHolds) {
  // Exchange 1 is the write itself. Its refusal ends the access before any read-back, so
  // `reading_back` stays false and the register keeps its 0.
  Fault({.fail_at = 1});
  AccessResult refused = bridge::WriteRegister(device, 0x03FF0004, 0x0BADBEEF);
  EXPECT_EQ(refused.cause, ErrorCause::kRefused);
  EXPECT_FALSE(refused.reading_back);
  EXPECT_EQ(machine.bridge->Register(0x03FF0004), 0u);

  // A dropped write is acknowledged but never applied. The transport has no error to report, hence
  // no cause; the loss shows only because the read-back finds 0 instead of 0x0BADBEEF.
  Fault({.drop_at = 1});
  AccessResult lost = bridge::WriteRegister(device, 0x03FF0004, 0x0BADBEEF);
  EXPECT_FALSE(lost.ok());
  EXPECT_FALSE(lost.cause.has_value());
  EXPECT_EQ(lost.holds, 0u) << "the read-back shows what the register holds";

  Fault({.drop_at = 1});
  AccessResult level = bridge::WriteGpio(device, 2, 1);
  EXPECT_EQ(level.holds, 0u);
  EXPECT_EQ(machine.bridge->Gpio(2).level, 0);

  Fault({.disconnect_at = 1});
  EXPECT_EQ(bridge::SetGpioDirection(device, 2, 1).cause, ErrorCause::kGone);
}

TEST_F(EngineeringAccessTest, AGarbledReadBackIsTakenAgainBeforeAWriteCountsAsLost) {
  // Exchange 1 is the write, 2 asks for the register and 3 brings the answer. The value did
  // arrive, so one bad answer must not turn the write into a failure.
  Fault({.corrupt_at = 3});  // the answer of the first read-back
  const AccessResult write = bridge::WriteRegister(device, 0x1000, 0x11223344);
  EXPECT_TRUE(write.ok()) << (write.holds ? *write.holds : 0);
  EXPECT_EQ(machine.bridge->Register(0x1000), 0x11223344u);

  // Here the write has already gone out and only its check is refused. `reading_back` tells this
  // apart from a refused write, after which the register is known to be unchanged.
  Fault({.fail_at = 2});  // the read-back's request
  const AccessResult unchecked = bridge::WriteRegister(device, 0x1000, 0x55667788);
  EXPECT_EQ(unchecked.cause, ErrorCause::kRefused);
  EXPECT_TRUE(unchecked.reading_back);
}

TEST_F(EngineeringAccessTest, AFailedReadLeavesWhatItWouldHaveFilled) {
  machine.bridge->SetRegister(0x1000, 0x11223344);
  // The 7 differs from both the register's content and zero, so an overwrite of either kind would
  // show.
  uint32_t value = 7;
  Fault({.fail_at = 2});  // the reply
  EXPECT_EQ(bridge::ReadRegister(device, 0x1000, value).cause, ErrorCause::kRefused);
  EXPECT_EQ(value, 7u);

  std::array<uint8_t, 1> address{0xA0};
  std::array<uint8_t, 2> reply{0x55, 0x66};
  Fault({.fail_at = 2});
  EXPECT_EQ(bridge::ReadIic(device, 0x1A, address, reply).cause, ErrorCause::kRefused);
  EXPECT_EQ(reply, (std::array<uint8_t, 2>{0x55, 0x66}));
  // An empty plan ends the faults. The same call now fills the buffer, which proves that 0x55,
  // 0x66 survived because of the failure.
  Fault({});
  ASSERT_TRUE(bridge::ReadIic(device, 0x1A, address, reply).ok());
  EXPECT_EQ(reply, (std::array<uint8_t, 2>{0x00, 0x01})) << "return code, then the MCU's 0xA0";

  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  // Unlike the two reads above, this one clears its buffer when it fails. The 0xEE fill makes that
  // visible, as the array starts out zeroed.
  info.fill(0xEE);
  Fault({.fail_at = 1});
  EXPECT_EQ(bridge::ReadHdmiInfo(device, info).cause, ErrorCause::kRefused);
  EXPECT_EQ(info, (std::array<uint8_t, bridge::kHdmiInfoLength>{})) << "zeroed, not stale";
}

TEST_F(EngineeringAccessTest, ARequestThatDoesNotFitOrAClosedDeviceIsAFailureToo) {
  // Neither refused request may touch this value: the empty one and the one of 300 bytes both fail
  // before there is a return code.
  uint8_t return_code = 0x77;
  EXPECT_EQ(bridge::WriteIic(device, 0x1A, {}, return_code).cause, ErrorCause::kInvalidRequest);
  std::vector<uint8_t> too_many(300, 0);
  EXPECT_EQ(bridge::WriteIic(device, 0x1A, too_many, return_code).cause,
            ErrorCause::kInvalidRequest);
  EXPECT_EQ(return_code, 0x77);
  hid::CloseHidDevice(device.record);
  uint8_t level = 0;
  EXPECT_EQ(bridge::ReadGpio(device, 0, level).cause, ErrorCause::kGone);
}

}  // namespace
