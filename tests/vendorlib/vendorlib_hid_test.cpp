// The chip's HID feature-report transport: the bytes of the register and I2C commands.
#include <gtest/gtest.h>

#include "tests/support/vendorlib_fixture.h"
#include "vendorlib/hid_transport.h"

namespace {

using testing_support::Head;
using testing_support::SentFeatureReports;
using testing_support::SentReport;
using Bytes = std::vector<uint8_t>;

constexpr const char* kPath = "sim:vendor-hid";

// One chip on a simulated machine, opened for reading and writing, every exchange recorded.
class HidTransport {
 public:
  // The trace wraps the chip, and the backend is given the trace, so whatever the connection
  // exchanges is recorded on its way to the chip. The initializer of the trace reads the chip
  // member, so chip must stay declared before trace: members are built in the order of their
  // declaration.
  explicit HidTransport(devsim::VendorHidChipConfig config)
      : chip(std::make_shared<devsim::VendorHidChip>(config)),
        trace(std::make_shared<devsim::TracedHidDevice>(chip)) {
    backend.AddDevice(kPath, trace);
    platform::HidOpenOptions options;
    options.read = options.write = true;
    connection = backend.Open(kPath, options).connection;
  }

  std::vector<SentReport> Sent() const { return SentFeatureReports(*trace); }

  devsim::SimHidBackend backend;
  std::shared_ptr<devsim::VendorHidChip> chip;
  std::shared_ptr<devsim::TracedHidDevice> trace;
  std::unique_ptr<platform::HidConnection> connection;
  vendorlib::Trace log;
};

// Has the form of the 0x08 reads in the table below: command, low address byte, high address byte,
// length. It therefore reads 4 bytes from register 0.
const Bytes kGenerationProbe = {0x08, 0x00, 0x00, 0x04};

struct RegisterCase {
  const char* name;
  bool newer_generation;
  uint16_t address;
  uint8_t length;
  Bytes read_command;   // command report of the read
  Bytes write_command;  // command report of the write
  // The 8-bit form starts with address and length, the 16-bit form with low address, high address
  // and length. The value follows with its low byte first.
  Bytes write_data;     // leading bytes of the data report of the write
};

class HidRegisterForm : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(HidRegisterForm, ChoosesTheCommandByGenerationAndAddress) {
  const RegisterCase& c = GetParam();
  HidTransport t(c.newer_generation ? devsim::NewerGenerationHidChip()
                                    : devsim::FirstGenerationHidChip());
  // Two neighbouring registers get different bytes so that a two-byte read also proves the order:
  // 0x3C from the lower address and 0x4D from the next one give 0x4D3C.
  t.chip->SetRegister(c.address, 0x3C);
  t.chip->SetRegister(static_cast<uint16_t>(c.address + 1), 0x4D);

  vendorlib::RegRequest read{c.address, c.length, 0};
  ASSERT_TRUE(vendorlib::hidreg_RegRead(*t.connection, read, t.log).ok());
  EXPECT_EQ(read.value & 0xFFFF, c.length == 1 ? 0x3Cu : 0x4D3Cu);
  auto sent = t.Sent();
  // The generation is probed again for each request rather than remembered, so a read sends two
  // reports (probe, command) and the write further down sends three (probe, command, data).
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, vendorlib::kHidCommandReport);
  EXPECT_EQ(sent[0].payload, kGenerationProbe);
  EXPECT_EQ(sent[1].payload, c.read_command);

  t.trace->Clear();
  // The value is always two bytes wide, also for the one-byte cases. Those expect 0xB6 followed by
  // 0x00, which shows that the unused 0xA5 does not leak into the report.
  const vendorlib::RegRequest write{c.address, c.length, 0xA5B6};
  ASSERT_TRUE(vendorlib::hidreg_RegWrite(*t.connection, write, t.log).ok());
  sent = t.Sent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].id, vendorlib::kHidCommandReport);
  EXPECT_EQ(sent[1].payload, c.write_command);
  EXPECT_EQ(sent[2].id, vendorlib::kHidDataReport);
  EXPECT_EQ(sent[2].payload.size(), 40u);
  EXPECT_EQ(Head(sent[2].payload, c.write_data.size()), c.write_data);
  EXPECT_EQ(t.chip->Register(c.address), 0xB6);
  EXPECT_EQ(t.chip->Rejected(), 0);
}

// The addresses sit on both sides of the one-byte limit. A first-generation chip gets the 8-bit
// commands 0x00 and 0x01 at 0x00FF and the 16-bit commands 0x08 and 0x09 at 0x0100, while a newer
// chip gets the 16-bit commands at both.
INSTANTIATE_TEST_SUITE_P(AddressForms, HidRegisterForm,
                         ::testing::Values(RegisterCase{"first_gen_00FF",
                                                        false,
                                                        0x00FF,
                                                        1,
                                                        {0x00, 0xFF, 0x01, 0x00},
                                                        {0x01, 0, 0, 0},
                                                        {0xFF, 0x01, 0xB6, 0x00}},
                                           RegisterCase{"first_gen_0100",
                                                        false,
                                                        0x0100,
                                                        2,
                                                        {0x08, 0x00, 0x01, 0x02},
                                                        {0x09, 0, 0, 0},
                                                        {0x00, 0x01, 0x02, 0xB6, 0xA5, 0x00}},
                                           RegisterCase{"newer_gen_00FF",
                                                        true,
                                                        0x00FF,
                                                        1,
                                                        {0x08, 0xFF, 0x00, 0x01},
                                                        {0x09, 0, 0, 0},
                                                        {0xFF, 0x00, 0x01, 0xB6, 0x00}},
                                           RegisterCase{"newer_gen_0100",
                                                        true,
                                                        0x0100,
                                                        2,
                                                        {0x08, 0x00, 0x01, 0x02},
                                                        {0x09, 0, 0, 0},
                                                        {0x00, 0x01, 0x02, 0xB6, 0xA5, 0x00}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HidChipGeneration, ReadsTheHighNibbleOfRegisterZero) {
  // Only the high nibbles 0xB and 0xC count as the newer generation. 0xD0 is larger and still
  // gives 0, so a plain "at least 0xB0" comparison would fail here.
  for (uint8_t id : {uint8_t{0xA1}, uint8_t{0xB0}, uint8_t{0xC7}, uint8_t{0xD0}}) {
    devsim::VendorHidChipConfig config;
    config.chip_id = id;
    HidTransport t(config);
    EXPECT_EQ(vendorlib::hid_ChipGeneration(*t.connection), id == 0xB0 || id == 0xC7 ? 1 : 0)
        << int{id};
  }
}

// Builds a request whose flags and lengths agree with the given vectors. The copies are bounded by
// the vectors alone, so a caller must stay within the arrays of the request.
vendorlib::I2CRequest Request(uint8_t slave, Bytes subaddress, Bytes data,
                              uint16_t extra_flags = 0) {
  vendorlib::I2CRequest r;
  r.slave = slave;
  r.flags = extra_flags;
  // An empty sub-address leaves the flag clear, which is how a test asks for a transfer without
  // one.
  if (!subaddress.empty()) r.flags |= vendorlib::I2CRequest::kFlagSubaddress;
  r.subaddress_length = static_cast<uint8_t>(subaddress.size());
  std::copy(subaddress.begin(), subaddress.end(), r.subaddress);
  r.data_length = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), r.data);
  return r;
}

// The status check of a legacy transfer: the generation probe and an 8-bit read of register 5.
void ExpectStatusCheck(const std::vector<SentReport>& sent, size_t at) {
  // Guards both indexes used below. In a helper an ASSERT leaves only the helper, so the calling
  // test goes on after a failure here.
  ASSERT_GT(sent.size(), at + 1);
  EXPECT_EQ(sent[at].payload, kGenerationProbe);
  EXPECT_EQ(sent[at + 1].payload, (Bytes{0x00, 0x05, 0x01, 0x00}));
}

TEST(HidI2C, LegacyReadWritesTheSubaddressWithTheEndConditionBitThenReads) {
  // Runs once without and once with the end condition, because the flag has to show up in the
  // extended attempt and again in the legacy sub-address write.
  for (const uint16_t end_flag : {uint16_t{0}, vendorlib::I2CRequest::kFlagEndCondition}) {
    HidTransport t(devsim::FirstGenerationHidChip());
    t.chip->Memory().Set(0x10, 0x11);
    t.chip->Memory().Set(0x11, 0x22);
    t.chip->Memory().Set(0x12, 0x33);
    vendorlib::I2CRequest r = Request(0x90, {0x10}, Bytes(3, 0), end_flag);
    ASSERT_TRUE(vendorlib::hidi2c_Read(*t.connection, r, t.log).ok());
    EXPECT_EQ(Bytes(r.data, r.data + 3), (Bytes{0x11, 0x22, 0x33}));

    const auto sent = t.Sent();
    // The nine are the extended read, the extended sub-address write, the legacy write command and
    // its data, a status check of two reports, the legacy read command, and a second status check
    // of two.
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[0].id, vendorlib::kHidExtendedReport);  // refused by this chip
    EXPECT_EQ(Head(sent[0].payload, 7),
              (Bytes{0x0C, 0x00, 0x90, end_flag ? uint8_t{1} : uint8_t{0}, 0x01, 0x10, 0x03}));
    EXPECT_EQ(sent[1].id, vendorlib::kHidExtendedReport);  // the sub-address write, extended first
    EXPECT_EQ(sent[2].payload, (Bytes{0x03, 0, 0, 0}));
    // Slave, number of bytes that follow, end condition, then the bytes. The count is 1 here
    // because only the sub-address is written.
    EXPECT_EQ(Head(sent[3].payload, 5),
              (Bytes{0x90, 0x01, end_flag ? uint8_t{1} : uint8_t{0}, 0x10, 0x00}));
    ExpectStatusCheck(sent, 4);
    // Carries the slave and the number of bytes to read. The last byte is 1 in both runs, so it
    // does not follow the end condition flag.
    EXPECT_EQ(sent[6].payload, (Bytes{0x02, 0x90, 0x03, 0x01}));
    ExpectStatusCheck(sent, 7);
  }
}

TEST(HidI2C, LegacyWriteWithDataAlwaysSendsEndConditionOne) {
  HidTransport t(devsim::FirstGenerationHidChip());
  // No end condition is requested, yet the third byte of the data report is expected to be 1. The
  // count before it is 3: one sub-address byte and two data bytes.
  const vendorlib::I2CRequest r = Request(0x90, {0x20}, {0xAB, 0xCD});
  ASSERT_TRUE(vendorlib::hidi2c_Write(*t.connection, r, t.log).ok());
  const auto sent = t.Sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[1].payload, (Bytes{0x03, 0, 0, 0}));
  EXPECT_EQ(Head(sent[2].payload, 7), (Bytes{0x90, 0x03, 0x01, 0x20, 0xAB, 0xCD, 0x00}));
  EXPECT_EQ(t.chip->Memory().At(0x20), 0xAB);
  EXPECT_EQ(t.chip->Memory().At(0x21), 0xCD);
}

TEST(HidI2C, ExtendedWriteSendsTheSame40BytesAs0x97Then0x93) {
  HidTransport t(devsim::NewerGenerationHidChip());
  const vendorlib::I2CRequest r =
      Request(0x90, {0x30, 0x31}, {0x5A}, vendorlib::I2CRequest::kFlagEndCondition);
  ASSERT_TRUE(vendorlib::hidi2c_Write(*t.connection, r, t.log).ok());
  const auto sent = t.Sent();
  // Exactly two reports means that the extended form needs neither a generation probe nor a status
  // check on this chip.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].id, vendorlib::kHidExtendedReport);
  EXPECT_EQ(sent[1].id, vendorlib::kHidDataReport);
  EXPECT_EQ(sent[0].payload, sent[1].payload);
  // After the command and a zero come slave, end condition, sub-address length 2 with its two
  // bytes, then data length 1 with its byte.
  EXPECT_EQ(Head(sent[0].payload, 9),
            (Bytes{0x0D, 0x00, 0x90, 0x01, 0x02, 0x30, 0x31, 0x01, 0x5A}));
  EXPECT_EQ(t.chip->Memory().At(0x31), 0x5A);  // the memory takes the last address byte
  EXPECT_EQ(t.chip->Rejected(), 0);
}

TEST(HidI2C, ExtendedReadTakesTheDataBehindTheCountByte) {
  HidTransport t(devsim::NewerGenerationHidChip());
  t.chip->Memory().Set(0x40, 0x77);
  t.chip->Memory().Set(0x41, 0x88);
  vendorlib::I2CRequest r = Request(0x90, {0x40}, Bytes(2, 0));
  ASSERT_TRUE(vendorlib::hidi2c_Read(*t.connection, r, t.log).ok());
  EXPECT_EQ(Bytes(r.data, r.data + 2), (Bytes{0x77, 0x88}));
  // One report is enough when the chip accepts the extended form: the legacy fallback with its
  // status check is not entered.
  EXPECT_EQ(t.Sent().size(), 1u);
}

TEST(HidI2C, TheStatusBitFailsALegacyTransferTheChipCarriedOut) {
  HidTransport t(devsim::FirstGenerationHidChip());
  t.chip->SetFlagI2cFailures(true);
  const vendorlib::I2CRequest write = Request(0x90, {0x50}, {0x99});
  EXPECT_FALSE(vendorlib::hidi2c_Write(*t.connection, write, t.log).ok());
  EXPECT_EQ(t.chip->Memory().At(0x50), 0x99);  // carried out, flagged all the same
  vendorlib::I2CRequest read = Request(0x90, {0x50}, Bytes(1, 0));
  EXPECT_FALSE(vendorlib::hidi2c_Read(*t.connection, read, t.log).ok());

  // With the flag cleared, the next failure can only come from the missing slave and not from the
  // forced status bit.
  t.chip->SetFlagI2cFailures(false);
  vendorlib::I2CRequest absent = Request(0x42, {}, Bytes(1, 0));  // nobody answers at 0x42
  EXPECT_FALSE(vendorlib::hidi2c_Read(*t.connection, absent, t.log).ok());
}

TEST(HidI2C, AnUnreadableStatusCountsAsFailed) {
  HidTransport t(devsim::FirstGenerationHidChip());
  // Wraps the bare chip and gets a backend of its own, since the connection of the fixture does
  // not pass through the faulty device.
  auto faulty = std::make_shared<devsim::FaultyHidDevice>(t.chip);
  devsim::SimHidBackend backend;
  backend.AddDevice("sim:faulty", faulty);
  auto connection = backend.Open("sim:faulty", {}).connection;
  // The legacy write's exchanges: extended (refused), command, data, then the status read:
  // probe set and get, command, and the data report with register 5 (the 7th), which fails.
  faulty->SetPlan({.fail_at = 7});
  const vendorlib::I2CRequest write = Request(0x90, {0x50}, {0x99});
  EXPECT_FALSE(vendorlib::hidi2c_Write(*connection, write, t.log).ok());
  // The count stops at the failing exchange, so the status read is not tried again.
  EXPECT_EQ(faulty->ExchangeCount(), 7u);
  EXPECT_EQ(t.chip->Memory().At(0x50), 0x99);
}

TEST(HidI2C, RequestsThatDoNotFitTheReportsFailBeforeAnythingIsSent) {
  HidTransport t(devsim::NewerGenerationHidChip());
  // An extended read needs 5 bytes before the sub-address and one data length byte after it: 5 +
  // 35 + 1 = 41, one more than the 40 bytes of the report.
  vendorlib::I2CRequest long_read = Request(0x90, Bytes(35, 1), Bytes(1, 0));
  EXPECT_FALSE(vendorlib::hidi2c_Read(*t.connection, long_read, t.log).ok());
  // The answer carries a count byte in front of the data, so 40 data bytes would need 41.
  vendorlib::I2CRequest big_read = Request(0x90, {0x01}, Bytes(40, 0));
  EXPECT_FALSE(vendorlib::hidi2c_Read(*t.connection, big_read, t.log).ok());
  // A write takes 5 bytes of header, the sub-address, a length byte and the data: 5 + 4 + 1 + 31 =
  // 41.
  const vendorlib::I2CRequest long_write = Request(0x90, Bytes(4, 1), Bytes(31, 2));
  EXPECT_FALSE(vendorlib::hidi2c_Write(*t.connection, long_write, t.log).ok());
  vendorlib::RegRequest wide{0x10, 5, 0};
  EXPECT_FALSE(vendorlib::hidreg_RegRead(*t.connection, wide, t.log).ok());
  EXPECT_FALSE(vendorlib::hidreg_RegWrite(*t.connection, wide, t.log).ok());
  // Not even the generation probe may go out, so the lengths have to be checked before the first
  // exchange.
  EXPECT_TRUE(t.trace->Exchanges().empty());

  // One data byte less than the refused write fills the report exactly: 5 + 4 + 1 + 30 = 40.
  const vendorlib::I2CRequest widest_write = Request(0x90, Bytes(4, 1), Bytes(30, 2));
  EXPECT_TRUE(vendorlib::hidi2c_Write(*t.connection, widest_write, t.log).ok());
}

}  // namespace
