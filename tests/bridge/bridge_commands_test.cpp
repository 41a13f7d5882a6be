/*
 * Runs the bridge command routines against a simulated bridge and checks both ends: the bytes
 * recorded on the wire and the state left in the simulated chips. Register, IIC and GPIO reads
 * take two exchanges, an output report that names what is wanted and then a request for the reply,
 * so the tests look at wire entries 0 and 1. A return of 0 means a command was not carried out,
 * but for IIC a non-zero return says nothing about the addressed chip: its return code is the
 * first reply byte. The trace is cleared after opening, so that the indexes count from the command
 * under test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bridge/commands.h"
#include "tests/support/bridge_fixture.h"

namespace {

using testing_support::BridgeFixture;

class BridgeCommandsTest : public BridgeFixture {
 protected:
  // The base has to run first because it opens the device and sets opened. A fatal failure inside
  // SetUp makes gtest skip the test body, so the tests may rely on an open device.
  void SetUp() override {
    BridgeFixture::SetUp();
    ASSERT_TRUE(opened);
    machine.trace->Clear();
  }
  std::vector<devsim::Exchange> Wire() const { return machine.trace->Exchanges(); }
};

TEST_F(BridgeCommandsTest, RegisterWriteSendsAddressAndValueLittleEndian) {
  uint32_t value = 0x80000001;
  ASSERT_NE(bridge::RegAccess(device, bridge::kKindRegWrite, 0x03FF0000, value), 0u);
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 1u);
  // The length byte 0x0A counts itself, the byte after it, four address bytes and four value
  // bytes: 1 + 1 + 4 + 4 = 10. Address 0x03FF0000 goes out as 00 00 FF 03 and value 0x80000001 as
  // 01 00 00 80.
  std::vector<uint8_t> expected = {0x02, 0x0A, 0x00, 0x00, 0x00, 0xFF,
                                   0x03, 0x01, 0x00, 0x00, 0x80};
  // The report always has its full 32 bytes; the unused tail has to be zero and not left over from
  // an earlier command.
  expected.resize(32, 0);
  EXPECT_EQ(wire[0].bytes, expected);
  EXPECT_EQ(machine.bridge->Register(0x03FF0000), 0x80000001u);
}

TEST_F(BridgeCommandsTest, RegisterReadTakesReplyBytesLittleEndian) {
  machine.bridge->SetRegister(0x1000, 0x11223344);
  uint32_t value = 0;
  ASSERT_NE(bridge::RegAccess(device, bridge::kKindRegRead, 0x1000, value), 0u);
  EXPECT_EQ(value, 0x11223344u);
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 2u);
  // Only the address follows, so the count is 1 + 1 + 4 = 6.
  EXPECT_EQ(wire[0].bytes[1], 6);  // REPORT_REG_WRITE_ADDR length byte
  EXPECT_EQ(wire[0].bytes[2], 1);
  // The high byte picks the report and the low byte gives its size: 0x0220 is report 2 with 32
  // bytes.
  EXPECT_EQ(wire[1].requested_length, 0x0200u | 32u);
  EXPECT_EQ((std::vector<uint8_t>(wire[1].bytes.begin(), wire[1].bytes.begin() + 4)),
            (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
}

TEST_F(BridgeCommandsTest, IicReadOfMcuVersionRegister) {
  // The buffer serves both ways: it holds the register address going out and then receives the
  // return code followed by the data. Reading one byte therefore needs room for two.
  std::vector<uint8_t> buffer = {0xA0, 0};
  ASSERT_NE(bridge::IicAccess(device, bridge::kKindIicRead, 0x1A, 1, buffer, 1), 0u);
  const auto wire = Wire();
  ASSERT_EQ(wire.size(), 2u);
  const std::vector<uint8_t> head(wire[0].bytes.begin(), wire[0].bytes.begin() + 8);
  // After the report byte come the length 6, 0x07, the chip address 0x1A, the number of address
  // bytes, the register 0xA0 and the number of bytes wanted.
  EXPECT_EQ(head, (std::vector<uint8_t>{0x03, 0x06, 0x07, 0x1A, 0x01, 0xA0, 0x01, 0x00}));
  EXPECT_EQ(wire[1].requested_length, 0x0700u | 192u);
  EXPECT_EQ(buffer[0], devsim::kIicAck);
  EXPECT_EQ(buffer[1], 0x01);
}

struct IicLengthCase {
  uint32_t kind;
  uint32_t n;
  uint32_t c;
  uint8_t length_byte;
  size_t reply_bytes;
};

class IicLengthTest : public BridgeFixture, public ::testing::WithParamInterface<IicLengthCase> {};

// A read's length byte is n + 5 and a write's is n + 4, because only a read carries the count of
// bytes wanted: n = 1 gives 6 for a read and 5 for a write. A read hands back c + 1 bytes, a write
// just the return code.
TEST_P(IicLengthTest, LengthByteAndReplySize) {
  ASSERT_TRUE(opened);
  const IicLengthCase& c = GetParam();
  machine.mcu->SetRegister(0x10, 0xAB);
  machine.mcu->SetRegister(0x11, 0xCD);
  // The filler 0xEE marks bytes that must stay untouched. With c = 2 the reply fills indexes 0 to
  // 2, so index 3 still has to hold it.
  std::vector<uint8_t> buffer(8, 0xEE);
  buffer[0] = 0x10;
  buffer[1] = 0x55;
  machine.trace->Clear();
  ASSERT_NE(bridge::IicAccess(device, c.kind, 0x1A, c.n, buffer, c.c), 0u);
  EXPECT_EQ(machine.trace->Exchanges()[0].bytes[1], c.length_byte);
  EXPECT_EQ(buffer[0], devsim::kIicAck);
  if (c.kind == bridge::kKindIicRead) {
    EXPECT_EQ(buffer[1], 0xAB);
    EXPECT_EQ(buffer[2], 0xCD);
    EXPECT_EQ(buffer[c.reply_bytes], 0xEE) << "wrote past the c + 1 reply bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, IicLengthTest,
                         ::testing::Values(IicLengthCase{bridge::kKindIicRead, 1, 2, 6, 3},
                                           IicLengthCase{bridge::kKindIicWrite, 2, 0, 6, 1},
                                           IicLengthCase{bridge::kKindIicWrite, 1, 0, 5, 1}));

// Nothing answers at 0x50, yet the call returns non-zero because the bridge did its part. A caller
// has to look at the first byte to learn that the chip did not respond.
TEST_F(BridgeCommandsTest, IicToAbsentDeviceHandsBackTheReturnCode) {
  std::vector<uint8_t> buffer = {0x00, 0x00};
  ASSERT_NE(bridge::IicAccess(device, bridge::kKindIicRead, 0x50, 1, buffer, 1), 0u);
  EXPECT_EQ(buffer[0], devsim::kIicNak);
}

TEST_F(BridgeCommandsTest, IicCountsThatDoNotFitAreRefusedBeforeSending) {
  std::vector<uint8_t> big(300, 0);
  struct Case {
    uint32_t kind, n, c;
  };
  // iic_buffer holds 192 bytes: room for 187 data bytes, or 186 address bytes and the count.
  for (const Case& c : {Case{bridge::kKindIicWrite, 188, 0}, Case{bridge::kKindIicWrite, 252, 0},
                        Case{bridge::kKindIicRead, 187, 1}, Case{bridge::kKindIicRead, 1, 192},
                        Case{bridge::kKindIicRead, 1, 255}}) {
    EXPECT_EQ(bridge::IicAccess(device, c.kind, 0x1A, c.n, big, c.c), 0u) << c.n << " " << c.c;
  }
  // This one fits the staging buffer but not the caller's: four data bytes and the return code
  // need five bytes, and the vector has two.
  std::vector<uint8_t> small(2, 0);
  EXPECT_EQ(bridge::IicAccess(device, bridge::kKindIicRead, 0x1A, 1, small, 4), 0u)
      << "caller buffer";
  EXPECT_TRUE(Wire().empty());
  EXPECT_TRUE(debug.Contains("Unknown error: Couldn't execute REPORT_IIC_READ(OUTPUT) function\n"));
  EXPECT_TRUE(
      debug.Contains("Unknown error: Couldn't execute REPORT_IIC_WRITE(OUTPUT) function\n"));
  // The largest transfers that fit still go through.
  EXPECT_NE(bridge::IicAccess(device, bridge::kKindIicWrite, 0x1A, 187, big, 0), 0u);
  // 191 data bytes and the return code fill the 192-byte reply exactly.
  EXPECT_NE(bridge::IicAccess(device, bridge::kKindIicRead, 0x1A, 1, big, 191), 0u);
}

TEST_F(BridgeCommandsTest, GpioDirectionLevelAndRead) {
  uint8_t value = 1;
  ASSERT_NE(bridge::GpioAccess(device, bridge::kKindGpioDirection, 1, value), 0u);
  ASSERT_NE(bridge::GpioAccess(device, bridge::kKindGpioLevel, 1, value), 0u);
  EXPECT_EQ(machine.bridge->Gpio(1).direction, 1);
  EXPECT_EQ(machine.bridge->Gpio(1).level, 1);
  // Sets the level from the outside, as a signal on the pin would; the read must return this and
  // not a level written earlier.
  machine.bridge->SetGpioInput(3, 1);
  machine.trace->Clear();
  uint8_t level = 0;
  ASSERT_NE(bridge::GpioAccess(device, bridge::kKindGpioRead, 3, level), 0u);
  EXPECT_EQ(level, 1);
  const auto wire = Wire();
  // The length 3 counts itself, the 10 after it and the pin number.
  EXPECT_EQ(wire[0].bytes[1], 3);
  EXPECT_EQ(wire[0].bytes[2], 10);
  EXPECT_EQ(wire[0].bytes[3], 3);
  EXPECT_EQ(wire[1].requested_length, 0x0A00u | 32u);
}

TEST_F(BridgeCommandsTest, HdmiInfoIsFormattedAsSpacedHex) {
  std::array<uint8_t, 24> sent{};
  sent[1] = 0x1F;
  sent[2] = 0xA0;
  machine.bridge->SetHdmiInfo(sent);
  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  ASSERT_NE(bridge::RequestHdmiInfo(device, info), 0u);
  // This read needs no output report first, so its request is already the first exchange.
  EXPECT_EQ(Wire()[0].requested_length, 0x0B00u | 192u);
  const std::string text = bridge::FormatHdmiInfo(info);
  EXPECT_EQ(text.substr(0, 9), "00 1f a0 ");
  // Each of the 24 bytes takes two digits and a space, except that the last has no space: 24 * 3 -
  // 1 = 71.
  EXPECT_EQ(text.size(), 24u * 3 - 1);
  EXPECT_NE(text.back(), ' ');
}

// With the record closed, the first step of each command fails. A register read therefore reports
// REPORT_REG_WRITE_ADDR, the step that sends the address, and never gets as far as asking for the
// reply.
TEST_F(BridgeCommandsTest, ClosedDeviceFailsEachStepWithItsLine) {
  hid::CloseHidDevice(device.record);
  uint32_t value = 7;
  uint8_t level = 9;
  std::vector<uint8_t> buffer = {0xA0, 0x5A};
  EXPECT_EQ(bridge::RegAccess(device, bridge::kKindRegWrite, 0, value), 0u);
  EXPECT_EQ(bridge::RegAccess(device, bridge::kKindRegRead, 0, value), 0u);
  EXPECT_EQ(bridge::GpioAccess(device, bridge::kKindGpioRead, 0, level), 0u);
  EXPECT_EQ(bridge::IicAccess(device, bridge::kKindIicRead, 0x1A, 1, buffer, 1), 0u);
  EXPECT_EQ(value, 7u) << "a failed read leaves the value";
  EXPECT_EQ(level, 9);
  EXPECT_EQ(buffer[1], 0x5A);
  std::array<uint8_t, bridge::kHdmiInfoLength> info{};
  EXPECT_EQ(bridge::RequestHdmiInfo(device, info), 0u);
  for (const char* line : {"Unknown error: Couldn't execute REPORT_REG_WRITE function\n",
                           "Unknown error: Couldn't execute REPORT_REG_WRITE_ADDR function\n",
                           "Unknown error: Couldn't execute REPORT_GPIO_READ(OUTPUT) function\n",
                           "Unknown error: Couldn't execute REPORT_IIC_READ(OUTPUT) function\n",
                           "Unknown error: Couldn't execute REPORT_HDMI_INFO function\n"}) {
    EXPECT_TRUE(debug.Contains(line)) << line;
  }
}

TEST_F(BridgeCommandsTest, McuRegisterHelpers) {
  uint8_t value = 0;
  ASSERT_TRUE(bridge::WriteMcuRegister(device, 0x30, 0x5C));
  EXPECT_EQ(machine.mcu->Register(0x30), 0x5C);
  // Nothing in the test writes 0xA1, so the expected 0x02 is the value the simulated chip starts
  // with.
  ASSERT_TRUE(bridge::ReadMcuRegister(device, 0xA1, value));
  EXPECT_EQ(value, 0x02);
}

// The helper is stricter than the routine beneath it: it fails when the reply is refused and
// leaves the caller's value alone, while IicAccess still returns non-zero. Code that calls
// IicAccess directly cannot rely on its result to tell whether the buffer was filled.
TEST_F(BridgeCommandsTest, RefusedIicReplyFailsAnMcuRegisterReadButNotIicAccess) {
  // The reply of the register read (the second exchange) is refused by the device.
  devsim::FaultPlan plan;
  plan.fail_at = 2;
  machine.faults->SetPlan(plan);
  uint8_t value = 0x77;
  EXPECT_FALSE(bridge::ReadMcuRegister(device, 0xE1, value));
  EXPECT_EQ(value, 0x77) << "no stale byte taken as the answer";
  EXPECT_TRUE(debug.Contains("Unknown error: Couldn't execute REPORT_IIC_READ(INPUT) function\n"));
  // The first read used up the two exchanges the plan counts, so it is set again for the second
  // call.
  machine.faults->SetPlan(plan);
  std::vector<uint8_t> buffer = {0xE1, 0x55};
  EXPECT_NE(bridge::IicAccess(device, bridge::kKindIicRead, 0x1A, 1, buffer, 1), 0u)
      << "the command routine itself counts a refused report as carried out";
}

// Derives from BridgeFixture directly, since the SetUp of BridgeCommandsTest would fail on a
// device that is not opened. Shape is static because its result is needed before the base class
// has been constructed.
class TwoOutputControlsTest : public BridgeFixture {
 protected:
  static devsim::BridgeReportShape Shape() {
    devsim::BridgeReportShape shape;
    shape.output_controls = 2;
    return shape;
  }
  TwoOutputControlsTest() : BridgeFixture(Shape()) {}
};

// Finding the device and preparing it are separate results: discovery still reports the device
// while opening fails and the staging buffers are not ready.
TEST_F(TwoOutputControlsTest, StagingBuffersAreNotSetUp) {
  EXPECT_FALSE(opened);
  EXPECT_TRUE(discovery.device_found);
  EXPECT_TRUE(debug.Contains("Error initializing flash and RW buffer\n"));
  EXPECT_FALSE(device.staging.Ready());
}

}  // namespace
