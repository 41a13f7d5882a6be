/*
 * Checks, transfer by transfer, how register, I2C, memory and custom requests reach the native,
 * 2595 and block units. The fixtures build a simulated device, a test sends requests to it
 * directly or through a transport, and the exchanges the device recorded are compared with the
 * expected ones. Device registers and memory confirm the effect, injected failures drive the
 * fallback and retry paths, and a virtual clock shows the waiting time. Make has to run before a
 * fixture's device is used, since the pointer is null until then.
 */
#include <gtest/gtest.h>

#include <vector>

#include "devsim/xu_video_device.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "platform/vendor_property_block.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/unit_guids.h"
#include "vendorlib/xu_2595.h"
#include "vendorlib/xu_block.h"
#include "vendorlib/xu_native.h"

namespace {

using devsim::XuOp;
using devsim::XuUnitKind;
using devsim::XuVideoConfig;
using devsim::XuVideoDevice;
using vendorlib::CustomCommand;
using vendorlib::I2CRequest;
using vendorlib::RegRequest;
using vendorlib::XuKind;
using Bytes = std::vector<uint8_t>;

// One transfer as the device saw it, without the property set and node.
struct Step {
  uint32_t selector;
  XuOp op;
  Bytes bytes;
  // Refused transfers are recorded as well, so fallback tests list them with false here.
  bool ok = true;
  // The comparison includes `ok`: a refused transfer never equals a successful one with the same
  // bytes.
  friend bool operator==(const Step&, const Step&) = default;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print steps when a
// comparison fails, so it has to stay in the namespace of Step.
void PrintTo(const Step& step, std::ostream* out) {
  *out << (step.op == XuOp::kSet ? "set " : "get ") << step.selector << (step.ok ? "" : " FAIL")
       << " {";
  // int{b} makes the stream print a number; a uint8_t would come out as a character.
  for (uint8_t b : step.bytes) *out << " " << std::hex << int{b};
  *out << " }";
}

// Fills a short block up to the size of a transfer: {0x34, 0x12, 2} at size 32 is followed by 29
// zeros. A longer input would be cut to `size`.
Bytes Padded(Bytes bytes, size_t size, uint8_t fill = 0) {
  bytes.resize(size, fill);
  return bytes;
}

// Holds the device and everything a request needs: node ids, trace and clock. The custom command
// helpers build a new transport for each call, so nothing carries over between commands except the
// state of the device and these members.
class XuTransportTest : public ::testing::Test {
 protected:
  void Make(XuVideoConfig config) {
    device = std::make_shared<XuVideoDevice>(config);
    trace.Attach(&sink);
    // The device has one unit under test, so all three ids point to its node and a transport of
    // whichever kind addresses it.
    nodes.native = nodes.xu2595 = nodes.block = device->UnitNodeIndex();
  }

  // Rebuilds the list from the device's record on each call, in transfer order. Call
  // ClearExchanges first to look at a single request.
  std::vector<Step> Steps() const {
    std::vector<Step> steps;
    for (const auto& exchange : device->Exchanges()) {
      steps.push_back({exchange.selector, exchange.op, exchange.bytes, exchange.result.ok()});
    }
    return steps;
  }

  // Matches part of a line, so a test can leave out whatever surrounds the text it looks for.
  bool Traced(std::string_view text) const {
    for (const std::string& line : sink.Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // A custom command through the transport of a Video Class row with unit `kind`.
  platform::Status CustomRead(XuKind kind, CustomCommand& command) {
    auto transport = Transport(kind);
    // An unknown unit kind yields a null transport; it becomes a failed status here instead of
    // being dereferenced.
    if (!transport) return platform::Status::Failure(platform::ErrorCause::kNotSupported);
    return transport->CustomRead({nodes, trace, clock}, command);
  }
  platform::Status CustomWrite(XuKind kind, const CustomCommand& command) {
    auto transport = Transport(kind);
    if (!transport) return platform::Status::Failure(platform::ErrorCause::kNotSupported);
    return transport->CustomWrite({nodes, trace, clock}, command);
  }
  std::shared_ptr<vendorlib::ChipTransport> Transport(XuKind kind) const {
    return vendorlib::MakeTransport(vendorlib::DeviceKind::kVideoClass, kind, {device, nullptr});
  }

  std::shared_ptr<XuVideoDevice> device;
  uint32_t node() const { return device->UnitNodeIndex(); }
  vendorlib::XuNodeIds nodes;
  platform::RecordingDebugSink sink;
  vendorlib::Trace trace;
  platform::VirtualClock clock;
};

// ---- Vendor property block ----

TEST(VendorPropertyBlockTest, HeadCarriesSetIdAndFlagsAndReadsBack) {
  // The 0xEE fill shows how far the header reaches: 16 bytes of set, 4 of id and 4 of flags are
  // written, and the last 8 bytes stay untouched.
  Bytes block(32, 0xEE);
  platform::PutVendorPropertyHeader(block, {vendorlib::kNativeXuGuid, 0x1A, 0x01});
  const Bytes expected = {0x26, 0x52, 0x21, 0x5A, 0x89, 0x32, 0x56, 0x41, 0x89, 0x4A, 0x5C,
                          0x55, 0x7C, 0xDF, 0x96, 0x64, 0x1A, 0,    0,    0,    0x01, 0,
                          0,    0,    0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(block, expected);
  const auto header = platform::ReadVendorPropertyHeader(block);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->set, vendorlib::kNativeXuGuid);
  EXPECT_EQ(header->id, 0x1Au);
  EXPECT_EQ(header->flags, 0x01u);
  // 23 bytes are one short of the 24-byte header, so nothing is read.
  EXPECT_FALSE(platform::ReadVendorPropertyHeader(std::span(block).first(23)).has_value());
}

// ---- Native unit: register generations and length control ----

struct GenerationCase {
  // The two flags say which of the newer command forms the simulated chip answers; with both off,
  // only the oldest register form is left.
  const char* name;
  bool xdata_ex;
  bool xdata;
  std::vector<Step> read_steps;  // reading 2 bytes at 0x1234
};

class NativeGenerationTest : public XuTransportTest,
                             public ::testing::WithParamInterface<GenerationCase> {};

// Follows the fallback from the extended form through xdata to the plain register form. The first
// two send the full address 0x1234, while the last sends only its low byte 0x34. The device
// therefore holds different values at both places, and the result tells which form answered.
TEST_P(NativeGenerationTest, RegisterReadFallsBackToTheFirstGenerationThatAnswers) {
  const GenerationCase& c = GetParam();
  XuVideoConfig config;
  config.xdata_ex = c.xdata_ex;
  config.xdata = c.xdata;
  Make(config);
  device->SetRegister(0x1234, 0xCD);
  device->SetRegister(0x1235, 0xAB);
  device->SetRegister(0x0034, 0x21);
  device->SetRegister(0x0035, 0x43);
  RegRequest request{0x1234, 2, 0};
  ASSERT_TRUE(vendorlib::vidxu_RegRead(*device, node(), request, trace).ok());
  // Values arrive low byte first: 0xCD, 0xAB gives 0xABCD from 0x1234, and 0x21, 0x43 gives 0x4321
  // from 0x34.
  EXPECT_EQ(request.value, c.xdata_ex || c.xdata ? 0xABCDu : 0x4321u);
  EXPECT_EQ(Steps(), c.read_steps);
  // A chip without the extended command falls back without the extended trace.
  EXPECT_EQ(Traced("XU_XDATA_EX_READ"), c.xdata_ex);
  // Whichever form answers, the length control must be back at 1 for the next request.
  EXPECT_EQ(device->LengthControl(), 1);
}

// Address 0x1234 with its low byte first, then the number of bytes to read.
const Bytes kExReadSet = Padded({0x34, 0x12, 2}, 32);
const Bytes kExFailed = Padded({}, 32);

// The older forms announce the size of their next block through selector 1: 3 for {0x34, 0x12, 2},
// 2 for {0x34, 2}. They set it back to 1 afterwards, even when the block was refused, before the
// next form is tried.
INSTANTIATE_TEST_SUITE_P(Generations, NativeGenerationTest,
                         ::testing::Values(GenerationCase{"extended",
                                                          true,
                                                          true,
                                                          {{26, XuOp::kSet, kExReadSet},
                                                           {26, XuOp::kGet,
                                                            Padded({0xCD, 0xAB}, 32)}}},
                                           GenerationCase{"xdata",
                                                          false,
                                                          true,
                                                          {{26, XuOp::kSet, kExReadSet, false},
                                                           {1, XuOp::kSet, {3}},
                                                           {10, XuOp::kSet, {0x34, 0x12, 2}},
                                                           {10, XuOp::kGet, {0xCD, 0xAB}},
                                                           {1, XuOp::kSet, {1}}}},
                                           GenerationCase{"register",
                                                          false,
                                                          false,
                                                          {{26, XuOp::kSet, kExReadSet, false},
                                                           {1, XuOp::kSet, {3}},
                                                           {10, XuOp::kSet, {0x34, 0x12, 2}, false},
                                                           {1, XuOp::kSet, {1}},
                                                           {1, XuOp::kSet, {2}},
                                                           {2, XuOp::kSet, {0x34, 2}},
                                                           {2, XuOp::kGet, {0x21, 0x43}},
                                                           {1, XuOp::kSet, {1}}}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The announced length is the size of the block. The xdata form needs 2 address bytes, 1 count and
// 2 data bytes, which makes 5; the register form has a single address byte and needs 4.
TEST_F(XuTransportTest, RegisterWriteOfTwoBytesSetsLengthFiveThenFour) {
  XuVideoConfig config;
  config.xdata_ex = false;
  config.xdata = false;
  Make(config);
  const RegRequest request{0x0140, 2, 0xBEEF};
  ASSERT_TRUE(vendorlib::vidxu_RegWrite(*device, node(), request, trace).ok());
  const std::vector<Step> expected = {
      {27, XuOp::kSet, Padded({0x40, 0x01, 2, 0xEF, 0xBE}, 32), false},
      {1, XuOp::kSet, {5}},
      {11, XuOp::kSet, {0x40, 0x01, 2, 0xEF, 0xBE}, false},
      {1, XuOp::kSet, {1}},
      {1, XuOp::kSet, {4}},
      {3, XuOp::kSet, {0x40, 2, 0xEF, 0xBE}},
      {1, XuOp::kSet, {1}},
  };
  EXPECT_EQ(Steps(), expected);
  // The register form drops the high address byte, so a write to 0x0140 lands in 0x40 and 0x41,
  // low data byte first.
  EXPECT_EQ(device->Register(0x40), 0xEF);
  EXPECT_EQ(device->Register(0x41), 0xBE);
  EXPECT_TRUE(Traced("vidxu_RegWrite  XU_REG_WRITE Index:0x00000140  Len:2 -> 0x0000beef OK"));
}

// A refused command form leads to the next form, but a refused length setting ends the read at
// once: the older register form is not tried.
TEST_F(XuTransportTest, FailedLengthSettingEndsTheRoutineWithoutFurtherFallback) {
  XuVideoConfig config;
  config.xdata_ex = false;
  Make(config);
  device->FailTransfers(1, XuOp::kSet, 1);
  RegRequest request{0x10, 1, 0};
  EXPECT_FALSE(vendorlib::vidxu_RegRead(*device, node(), request, trace).ok());
  EXPECT_EQ(Steps().size(), 2u);  // the extended set, the refused length
}

// Four bytes is the longest register access, and the check has to come before the extended form
// sends anything.
TEST_F(XuTransportTest, RegisterLengthAboveFourIsRefusedBeforeAnyTransfer) {
  Make({});
  RegRequest request{0x10, 5, 0};
  EXPECT_FALSE(vendorlib::vidxu_RegRead(*device, node(), request, trace).ok());
  EXPECT_FALSE(vendorlib::vidxu_RegWrite(*device, node(), request, trace).ok());
  EXPECT_TRUE(Steps().empty());
}

// This read returns straight after a failed get, without setting the length back, so the control
// stays at the 3 of the address block. The successful read before it does end at 1.
TEST_F(XuTransportTest, GenerationProbeReadLeavesLengthThreeAfterAFailedGet) {
  XuVideoConfig config;
  config.chip_id = 0xB3;
  Make(config);
  RegRequest request{0, 4, 0};
  ASSERT_TRUE(vendorlib::vidxu_RegRead_Ex(*device, node(), request, trace).ok());
  // Only the high half of the byte is compared: 0xB3 & 0xF0 is 0xB0.
  EXPECT_EQ(request.value & 0xF0, 0xB0u);
  EXPECT_EQ(device->LengthControl(), 1);
  device->FailTransfers(10, XuOp::kGet, 1);
  EXPECT_FALSE(vendorlib::vidxu_RegRead_Ex(*device, node(), request, trace).ok());
  EXPECT_EQ(device->LengthControl(), 3);
  EXPECT_TRUE(Traced("vidxu_RegRead_Ex GET Index:0x0000  Len:4 -> Fail 0x80004005"));
}

// ---- Native unit: I2C ----

I2CRequest MakeI2c(uint8_t slave, Bytes subaddress, Bytes data, uint16_t flags = 0) {
  I2CRequest request;
  request.slave = slave;
  request.flags = flags;
  // The flag follows from a non-empty sub-address. A test that needs a length without the flag
  // sets the fields itself afterwards.
  if (!subaddress.empty()) request.flags |= I2CRequest::kFlagSubaddress;
  request.subaddress_length = static_cast<uint8_t>(subaddress.size());
  std::copy(subaddress.begin(), subaddress.end(), request.subaddress);
  // For a read, `data` only fixes the number of bytes; its contents are replaced by the reply.
  request.data_length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), request.data);
  return request;
}

// Adds a simulated memory on the device's I2C bus. Requests to slave 0x90 reach it, while nothing
// is attached for 0x92. Its Make hides the one of the base class and chooses between the extended
// and the legacy I2C forms.
class NativeI2cTest : public XuTransportTest {
 protected:
  void Make(bool extended) {
    XuVideoConfig config;
    config.i2c_ex = extended;
    XuTransportTest::Make(config);
    memory = std::make_shared<devsim::SimI2cMemory>();
    device->bus().Attach(devsim::kXuI2cDeviceAddress, memory);
  }
  std::shared_ptr<devsim::SimI2cMemory> memory;
};

TEST_F(NativeI2cTest, ExtendedFormsCarryTheRequestInOneBlock) {
  Make(true);
  I2CRequest write = MakeI2c(0x90, {0x20}, {0xAA, 0xBB}, I2CRequest::kFlagEndCondition);
  ASSERT_TRUE(vendorlib::vidxu_I2cWrite(*device, node(), write, trace).ok());
  // After the leading zero come the slave, the end condition, the sub-address length and bytes,
  // then the data length and bytes. The reply to a read starts with the byte count, so its data
  // begins at byte 1.
  EXPECT_EQ(Steps().at(0),
            (Step{21, XuOp::kSet, Padded({0, 0x90, 1, 1, 0x20, 2, 0xAA, 0xBB}, 32)}));
  // Drops the write's exchange so that the read below can be compared as a complete list.
  device->ClearExchanges();

  I2CRequest read = MakeI2c(0x90, {0x20}, {0, 0});
  ASSERT_TRUE(vendorlib::vidxu_I2cRead(*device, node(), read, trace).ok());
  const std::vector<Step> expected = {{20, XuOp::kSet, Padded({0, 0x90, 0, 1, 0x20, 2}, 32)},
                                      {20, XuOp::kGet, Padded({2, 0xAA, 0xBB}, 32)}};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(read.data[0], 0xAA);
  EXPECT_EQ(read.data[1], 0xBB);
}

// With the extended forms refused, a read becomes two legacy transfers: selector 5 writes the
// sub-address, then selector 4 asks for the data and fetches it. The status register is read in
// between, so a failed sub-address write is noticed before the data is requested.
TEST_F(NativeI2cTest, LegacyReadWritesTheSubaddressThenReadsAndChecksStatus) {
  Make(false);
  memory->Set(0x20, 0x5A);
  I2CRequest read = MakeI2c(0x90, {0x20}, {0});
  ASSERT_TRUE(vendorlib::vidxu_I2cRead(*device, node(), read, trace).ok());
  EXPECT_EQ(read.data[0], 0x5A);
  const std::vector<Step> steps = Steps();
  // The status check is itself an extended register read: address 0x0005 with the low byte first,
  // length 1.
  const Step status_read{26, XuOp::kSet, Padded({5, 0, 1}, 32)};
  const std::vector<Step> legacy = {
      {21, XuOp::kSet, Padded({0, 0x90, 0, 1, 0x20, 0}, 32), false},
      {1, XuOp::kSet, {4}},
      {5, XuOp::kSet, {0x90, 1, 0, 0x20}},
      {1, XuOp::kSet, {1}},
      status_read,
  };
  ASSERT_GE(steps.size(), 7u);
  EXPECT_EQ(steps.at(0), (Step{20, XuOp::kSet, Padded({0, 0x90, 0, 1, 0x20, 1}, 32), false}));
  EXPECT_EQ(std::vector<Step>(steps.begin() + 1, steps.begin() + 6), legacy);
  // Counted from the end, so the number of exchanges in the middle does not matter; the last two
  // exchanges are left out.
  const std::vector<Step> tail(steps.end() - 6, steps.end() - 2);
  const std::vector<Step> expected_tail = {{1, XuOp::kSet, {3}},
                                           {4, XuOp::kSet, {0x90, 1, 1}},
                                           {4, XuOp::kGet, {0x5A}},
                                           {1, XuOp::kSet, {1}}};
  EXPECT_EQ(tail, expected_tail);
}

// The transfers to the absent slave are not judged by their own result: bit 0x10 of the status
// register is what makes both requests fail.
TEST_F(NativeI2cTest, LegacyTransferToAnAbsentSlaveFailsOnTheStatusBit) {
  Make(false);
  I2CRequest read = MakeI2c(0x92, {}, {0});
  EXPECT_FALSE(vendorlib::vidxu_I2cRead(*device, node(), read, trace).ok());
  I2CRequest write = MakeI2c(0x92, {}, {1});
  EXPECT_FALSE(vendorlib::vidxu_I2cWrite(*device, node(), write, trace).ok());
  EXPECT_EQ(device->Register(devsim::kXuI2cStatusRegister) & 0x10, 0x10);
}

// The memory is present and holds data, so the transfer itself could work. A status that cannot be
// read must still count as a failure, or a missing slave could pass for a success.
TEST_F(NativeI2cTest, LegacyTransferFailsWhenItsStatusCannotBeRead) {
  Make(false);
  memory->Set(0x20, 0x5A);
  // Every form of the status register read (selectors 26, 10 and 2) is refused.
  for (uint32_t selector : {26u, 10u, 2u}) device->FailTransfers(selector, XuOp::kSet, 100);
  I2CRequest read = MakeI2c(0x90, {0x20}, {0});
  EXPECT_FALSE(vendorlib::vidxu_I2cRead(*device, node(), read, trace).ok());
  I2CRequest write = MakeI2c(0x90, {0x40}, {0x77});
  EXPECT_FALSE(vendorlib::vidxu_I2cWrite(*device, node(), write, trace).ok());
}

TEST_F(NativeI2cTest, LegacyWriteEndConditionAndBytes) {
  Make(false);
  // No data: the end condition is flag bit 4; without flag bit 0 the sub-address is not sent,
  // while the length byte still counts it.
  I2CRequest with_end = MakeI2c(0x90, {}, {}, I2CRequest::kFlagEndCondition);
  with_end.subaddress_length = 1;
  with_end.subaddress[0] = 0x33;
  ASSERT_TRUE(vendorlib::vidxu_I2cWrite(*device, node(), with_end, trace).ok());
  // Index 2 is the legacy block itself, after the refused extended form and the length setting.
  // Its length byte is 1 although the byte sent is 0x00, not the sub-address 0x33.
  EXPECT_EQ(Steps().at(2), (Step{5, XuOp::kSet, {0x90, 1, 1, 0x00}}));
  device->ClearExchanges();
  I2CRequest data = MakeI2c(0x90, {0x40}, {0x77});
  ASSERT_TRUE(vendorlib::vidxu_I2cWrite(*device, node(), data, trace).ok());
  // With data the third byte is 1 even without the end flag, and the length 2 counts one
  // sub-address byte and one data byte.
  EXPECT_EQ(Steps().at(2), (Step{5, XuOp::kSet, {0x90, 2, 1, 0x40, 0x77}}));
  EXPECT_EQ(memory->At(0x40), 0x77);
}

// An extended block has 32 bytes, 5 of them taken by fixed fields. A 28-byte sub-address makes 33
// and is refused, as are 1 sub-address byte and 27 data bytes; 26 data bytes fill the block
// exactly.
TEST_F(NativeI2cTest, RequestsBeyondTheExtendedLimitsAreRefusedBeforeAnyTransfer) {
  Make(true);
  I2CRequest read = MakeI2c(0x90, Bytes(28, 0), {0});
  EXPECT_FALSE(vendorlib::vidxu_I2cRead(*device, node(), read, trace).ok());
  I2CRequest write = MakeI2c(0x90, {0x10}, Bytes(27, 0));
  EXPECT_FALSE(vendorlib::vidxu_I2cWrite(*device, node(), write, trace).ok());
  I2CRequest oversized = MakeI2c(0x90, {}, {});
  // Set directly, so the length claims 65 bytes while no data is stored.
  oversized.data_length = 65;
  EXPECT_FALSE(vendorlib::vidxu_I2cRead(*device, node(), oversized, trace).ok());
  EXPECT_TRUE(Steps().empty());
  I2CRequest widest = MakeI2c(0x90, {0x10}, Bytes(26, 0x11));
  EXPECT_TRUE(vendorlib::vidxu_I2cWrite(*device, node(), widest, trace).ok());
}

// ---- Native unit: custom commands ----

TEST_F(XuTransportTest, NativeCustomReadShiftsTheReplyByOneByte) {
  Make({});
  device->SetRegister(0x01A0, 0x81);
  CustomCommand command{10, {0xA0, 0x01}};
  ASSERT_TRUE(CustomRead(XuKind::kNative, command).ok());
  EXPECT_EQ(Steps().at(0), (Step{29, XuOp::kSet, Padded({0xA0, 0x01}, 32)}));
  // The reply is moved down by one byte: the register's value ends up in data[0], and data[31],
  // with nothing left to fill it, becomes 0.
  EXPECT_EQ(command.data[0], 0x81);
  EXPECT_EQ(command.data[31], 0);

  device->FailTransfers(29, XuOp::kGet, 1);
  EXPECT_FALSE(CustomRead(XuKind::kNative, command).ok());
}

// Only the data array travels. The command number 10 does not appear in the block, whose first two
// bytes are the address 0x0110, low byte first.
TEST_F(XuTransportTest, NativeCustomWriteSendsTheDataArray) {
  Make({});
  const CustomCommand command{10, {0x10, 0x01, 0x42}};
  ASSERT_TRUE(CustomWrite(XuKind::kNative, command).ok());
  EXPECT_EQ(Steps(), (std::vector<Step>{{30, XuOp::kSet, Padded({0x10, 0x01, 0x42}, 32)}}));
  EXPECT_EQ(device->Register(0x0110), 0x42);
}

// ---- 2595 unit ----

class Unit2595Test : public XuTransportTest {
 protected:
  // Builds the 2595 device before each test, so these tests do not call Make themselves.
  void SetUp() override {
    XuVideoConfig config;
    config.unit = XuUnitKind::k2595;
    Make(config);
  }
};

// The caller gives the address high byte first, 0x12 then 0x34, and the unit gets it low byte
// first. The answer 0xBEEF goes to data[1] and data[2], high byte first, leaving data[0] for the
// address.
TEST_F(Unit2595Test, CustomReadSwapsTheAddressAndReturnsHighByteFirst) {
  device->SetRegister2595(1, 0x1234, 0xBEEF);
  CustomCommand command{0x01, {0x12, 0x34}};
  ASSERT_TRUE(CustomRead(XuKind::k2595, command).ok());
  EXPECT_EQ(Steps().at(0), (Step{2, XuOp::kSet, Padded({0x01, 0x34, 0x12}, 32)}));
  EXPECT_EQ(command.data[1], 0xBE);
  EXPECT_EQ(command.data[2], 0xEF);
  // A read without a retry takes 5 ms of clock time.
  EXPECT_EQ(clock.NowMs(), 5u);
}

TEST_F(Unit2595Test, CustomReadRetriesEachTransferOnce) {
  device->FailTransfers(2, XuOp::kSet, 1);
  device->FailTransfers(2, XuOp::kGet, 1);
  CustomCommand command{0xF0, {0x07}};
  device->SetF0Answer(0x07, 0x0302);
  ASSERT_TRUE(CustomRead(XuKind::k2595, command).ok());
  EXPECT_EQ(command.data[1], 0x03);
  // The two retries, one for the set and one for the get, add 100 ms to the 5 ms of a plain read.
  EXPECT_EQ(clock.NowMs(), 105u);
  // Two failures use up the first try and the single retry, so the command fails.
  device->FailTransfers(2, XuOp::kSet, 2);
  EXPECT_FALSE(CustomRead(XuKind::k2595, command).ok());
  EXPECT_TRUE(Traced("XU2595 ExRead put Retry Fail"));
}

// A write takes two transfers: the first selects the register, the second carries the value, both
// with their byte pairs swapped. If the second were sent after a failed select, the value could go
// to the register selected before.
TEST_F(Unit2595Test, CustomWriteSelectsThenWritesAndStopsWhenTheSelectFails) {
  const CustomCommand command{0x01, {0x12, 0x34, 0xCD, 0xAB}};
  ASSERT_TRUE(CustomWrite(XuKind::k2595, command).ok());
  const std::vector<Step> expected = {{2, XuOp::kSet, Padded({0x01, 0x34, 0x12}, 32)},
                                      {2, XuOp::kSet, Padded({0x03, 0xAB, 0xCD}, 32)}};
  EXPECT_EQ(Steps(), expected);
  EXPECT_EQ(device->Register2595(1, 0x1234), 0xCDAB);

  device->ClearExchanges();
  device->FailTransfers(2, XuOp::kSet, 1);
  const CustomCommand other{0x01, {0x00, 0x10, 0x11, 0x22}};
  EXPECT_FALSE(CustomWrite(XuKind::k2595, other).ok());
  // A single exchange: unlike the read, the select is not retried.
  EXPECT_EQ(Steps().size(), 1u);
  // The previously selected register must still hold its old value.
  EXPECT_EQ(device->Register2595(1, 0x1234), 0xCDAB);
  EXPECT_TRUE(Traced("XU2595 ExWrite Fail Cmd:0x01 Addr:0x00 0x10"));
}

TEST_F(Unit2595Test, RegisterAndOneByteI2cAccess) {
  device->bus().Attach(devsim::kXuI2cDeviceAddress, std::make_shared<devsim::SimI2cMemory>(2));
  ASSERT_TRUE(vendorlib::vidxu_2595_RegWrite(*device, node(), RegRequest{0x0200, 2, 0x1122}).ok());
  RegRequest read{0x0200, 2, 0};
  ASSERT_TRUE(vendorlib::vidxu_2595_RegRead(*device, node(), read, trace).ok());
  EXPECT_EQ(read.value, 0x1122u);

  I2CRequest write = MakeI2c(0x90, {0x00, 0x30}, {0x66});
  ASSERT_TRUE(vendorlib::vidxu_2595_I2cWrite(*device, node(), write).ok());
  device->ClearExchanges();
  I2CRequest i2c_read = MakeI2c(0x90, {0x00, 0x30}, {0});
  ASSERT_TRUE(vendorlib::vidxu_2595_I2cRead(*device, node(), i2c_read, trace).ok());
  EXPECT_EQ(i2c_read.data[0], 0x66);
  // Two-byte sub-address: second byte first, size flag bit 4 set.
  EXPECT_EQ(Steps().at(0), (Step{2, XuOp::kSet, Padded({0xE0, 0, 0, 0x30, 0x00, 0x90, 0x10}, 32)}));
}

class MemoryFormTest : public XuTransportTest, public ::testing::WithParamInterface<uint8_t> {};

// Reads memory through command 0xEE, whose data holds the address high byte first and then the
// count. The parameter chooses which of two address layouts the device understands, and the number
// of transfers is the same for both.
TEST_P(MemoryFormTest, FourByteReadMakesSixteenTransfers) {
  XuVideoConfig config;
  config.unit = XuUnitKind::k2595;
  config.memory_address_form = GetParam();
  Make(config);
  for (uint16_t i = 0; i < 4; ++i)
    device->SetMemory(static_cast<uint16_t>(0x4000 + i), static_cast<uint8_t>(0xA0 + i));
  CustomCommand command{0xEE, {0x40, 0x00, 4}};
  ASSERT_TRUE(CustomRead(XuKind::k2595, command).ok());
  const std::vector<Step> steps = Steps();
  ASSERT_EQ(steps.size(), 16u);
  EXPECT_EQ(steps[0], (Step{2, XuOp::kSet, Padded({0x07, 0x07}, 33)}));
  // The two forms differ only in the order of the first two bytes; the high address byte 0x40
  // comes third in both.
  const Bytes read_1 = GetParam() == 1 ? Bytes{0x04, 0x01, 0x40} : Bytes{0x01, 0x04, 0x40};
  EXPECT_EQ(steps[6], (Step{2, XuOp::kSet, Padded(read_1, 33)}));
  // The fifth byte stays 0: nothing beyond the four requested bytes is filled in.
  EXPECT_EQ((Bytes(command.data, command.data + 5)), (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0}));
  for (const auto& exchange : device->Exchanges()) EXPECT_EQ(exchange.node_id, 3u);
}

INSTANTIATE_TEST_SUITE_P(AddressForms, MemoryFormTest, ::testing::Values(uint8_t{1}, uint8_t{2}));

// Address 0x5010 and count 3 come first in the data, then the bytes to write. The control
// registers are checked afterwards because the write changes them to unlock the memory and has to
// put them back.
TEST_F(Unit2595Test, MemoryWriteUnlocksWritesAndRestores) {
  CustomCommand command{0xEE, {0x50, 0x10, 3, 0x11, 0x22, 0x33}};
  ASSERT_TRUE(CustomWrite(XuKind::k2595, command).ok());
  EXPECT_EQ(device->Memory(0x5010), 0x11);
  EXPECT_EQ(device->Memory(0x5012), 0x33);
  EXPECT_EQ(device->ControlRegister(0xBF76), 0x05);
  EXPECT_EQ(device->ControlRegister(0x109), 0x13);
  EXPECT_EQ(device->ControlRegister(0x107), 0x01);
  // A write that succeeds at the first attempt does not wait.
  EXPECT_EQ(clock.NowMs(), 0u);
}

// Calls the memory routine directly, because a custom command cannot carry 40 bytes. Byte i holds
// i + 1, so the last one, at offset 39, must be 40; a write that stopped after 32 bytes would
// leave it unwritten.
TEST_F(Unit2595Test, MemoryWriteOfMoreThanThirtyTwoBytesKeepsTheTail) {
  Bytes bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  ASSERT_TRUE(vendorlib::xu2595_MemWrite(*device, 0x6000, bytes, clock).ok());
  EXPECT_EQ(device->Memory(0x6000 + 39), 40);
}

TEST_F(Unit2595Test, MemoryWriteRetriesAFailedAttempt) {
  // Any value other than the usual 0x01 shows that the restore writes back what was there before
  // and not a constant.
  device->SetControlRegister(0x107, 0x03);
  // The first attempt's address set fails: the unlock makes nine control sets before it.
  device->FailTransfers(1, XuOp::kSet, 1, 9);
  CustomCommand command{0xEE, {0x50, 0x00, 1, 0x99}};
  ASSERT_TRUE(CustomWrite(XuKind::k2595, command).ok());
  EXPECT_EQ(device->Memory(0x5000), 0x99);
  EXPECT_EQ(device->ControlRegister(0x107), 0x03);
  // One failed attempt costs one wait of 50 ms.
  EXPECT_EQ(clock.NowMs(), 50u);
}

TEST_F(Unit2595Test, MemoryWriteFailsWhenEveryAttemptFailsButStillRestores) {
  // Lets the nine unlock sets pass and then refuses three sets, enough to use up all attempts.
  device->FailTransfers(1, XuOp::kSet, 3, 9);
  const Bytes bytes = {0x99};
  EXPECT_FALSE(vendorlib::xu2595_MemWrite(*device, 0x5000, bytes, clock).ok());
  EXPECT_EQ(device->Memory(0x5000), 0);
  // The memory has to be locked again even after a failed write, so the registers must show the
  // same values as after a successful one.
  EXPECT_EQ(device->ControlRegister(0xBF76), 0x05);
  EXPECT_EQ(device->ControlRegister(0x107), 0x01);
}

// The data array has 32 bytes. A read of 33 would not fit into it, and a write of 30 would need 33
// together with the two address bytes and the count.
TEST_F(Unit2595Test, MemoryCountsBeyondTheCommandLimitsAreRefusedBeforeAnyTransfer) {
  CustomCommand read{0xEE, {0x40, 0x00, 33}};
  EXPECT_FALSE(CustomRead(XuKind::k2595, read).ok());
  CustomCommand write{0xEE, {0x40, 0x00, 30}};
  EXPECT_FALSE(CustomWrite(XuKind::k2595, write).ok());
  EXPECT_TRUE(Steps().empty());
}

// ---- Block unit ----

class BlockUnitTest : public XuTransportTest {
 protected:
  void SetUp() override {
    XuVideoConfig config;
    config.unit = XuUnitKind::kBlock;
    Make(config);
  }
};

// Length 0 still runs the full exchange, a command and a 256-byte answer, but takes no register
// bytes from it. The 0x77 bytes show that the caller's array is cleared and not left as it was.
TEST_F(BlockUnitTest, ReadOfLengthZeroGivesZerosAndSucceeds) {
  device->SetRegister(0x0112, 0x55);
  CustomCommand command{10, {0x12, 0, 0x77, 0x77}};
  ASSERT_TRUE(CustomRead(XuKind::kBlock, command).ok());
  EXPECT_EQ(Bytes(command.data, command.data + 32), Bytes(32, 0));
  const std::vector<Step> steps = Steps();
  ASSERT_EQ(steps.size(), 2u);
  // The command number 10 sits at byte 7, the register 0x12 at byte 10 and the length at byte 14,
  // which is 0 here.
  EXPECT_EQ(steps[0],
            (Step{1, XuOp::kSet, Padded({0xD4, 0, 0, 0xD0, 0, 0x08, 0, 10, 1, 0, 0x12}, 30)}));
  EXPECT_EQ(steps[1].selector, 2u);
  EXPECT_EQ(steps[1].bytes.size(), 256u);
  EXPECT_TRUE(Traced("[vidxu_Custom_CMD_Read] BlockDataBuf[36]:0x0"));
}

TEST_F(BlockUnitTest, ReadReturnsTheRegistersFromByteZero) {
  device->SetRegister(0x0112, 0x55);
  device->SetRegister(0x0113, 0x66);
  CustomCommand command{10, {0x12, 2}};
  ASSERT_TRUE(CustomRead(XuKind::kBlock, command).ok());
  EXPECT_EQ((Bytes(command.data, command.data + 3)), (Bytes{0x55, 0x66, 0}));
  EXPECT_EQ(Steps()[0].bytes[14], 2);
}

// The order is the reverse of a read: the data block goes out on selector 2 before the command on
// selector 1 that refers to it. Byte 3 is 0xD1 where a read has 0xD0.
TEST_F(BlockUnitTest, WriteSendsDataThenCommand) {
  const CustomCommand command{10, {0x0E, 1, 0x01}};
  ASSERT_TRUE(CustomWrite(XuKind::kBlock, command).ok());
  const std::vector<Step> steps = Steps();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], (Step{2, XuOp::kSet, Padded({0x01}, 256)}));
  EXPECT_EQ(steps[1],
            (Step{1, XuOp::kSet,
                  Padded({0xD4, 0, 0, 0xD1, 0, 0x08, 0, 10, 1, 0, 0x0E, 0, 0, 0, 1}, 30)}));
  EXPECT_EQ(device->Register(0x010E), 0x01);
}

// A read may fill all 32 bytes of the data array, since the answer starts at byte 0. A write
// shares the array with the register and the length, so 31 data bytes would need 33.
TEST_F(BlockUnitTest, LengthsBeyondTheBlockAreRefusedBeforeAnyTransfer) {
  CustomCommand read{10, {0x12, 33}};
  EXPECT_FALSE(CustomRead(XuKind::kBlock, read).ok());
  const CustomCommand write{10, {0x12, 31}};
  EXPECT_FALSE(CustomWrite(XuKind::kBlock, write).ok());
  EXPECT_TRUE(Steps().empty());
  CustomCommand widest{10, {0x12, 32}};
  EXPECT_TRUE(CustomRead(XuKind::kBlock, widest).ok());
}

TEST_F(XuTransportTest, LengthAndInfoQueriesDescribeTheUnitsControls) {
  Make({.unit = XuUnitKind::k2595});
  Bytes length(2);
  ASSERT_TRUE(
      device->QueryXu({node(), vendorlib::kXu2595Guid, 2}, platform::XuRequest::kGetLen, length)
          .ok());
  // The length is a 16-bit value, low byte first: {32, 0} means 32 bytes, the block size used by
  // the 2595 transfers above.
  EXPECT_EQ(length, (Bytes{32, 0}));
  Bytes info(1);
  ASSERT_TRUE(
      device->QueryXu({node(), vendorlib::kXu2595Guid, 1}, platform::XuRequest::kGetInfo, info)
          .ok());
  // In the USB Video Class answer to an info query, bits 0 and 1 say that the control supports get
  // and set.
  EXPECT_EQ(info, Bytes{0x03});
  EXPECT_FALSE(
      device->QueryXu({node(), vendorlib::kNativeXuGuid, 2}, platform::XuRequest::kGetLen, length)
          .ok())
      << "another unit's GUID is refused";
  EXPECT_TRUE(Steps().empty()) << "control queries move no data";
}

// The null transport is what the helpers CustomRead and CustomWrite turn into a kNotSupported
// failure.
TEST_F(XuTransportTest, UnknownUnitKindFailsWithoutTransfers) {
  Make({});
  EXPECT_EQ(Transport(static_cast<XuKind>(7)), nullptr) << "a row of an unknown unit has no way "
                                                           "to the chip, so its requests fail";
  EXPECT_TRUE(Steps().empty());
}

}  // namespace
