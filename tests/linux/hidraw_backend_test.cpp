// The hidraw backend against fake sysfs trees and hidraw nodes whose ioctls the simulated
// devices answer. Run under umockdev-wrapper.

#include "platform/linux/hidraw_backend.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bridge/commands.h"
#include "bridge/open_bridge.h"
#include "devsim/sim_machine.h"
#include "hid/hid_device_record.h"
#include "hidraw_testbed.h"

namespace {

using devsim::ExchangeKind;
using hid::ReportKind;

constexpr uint16_t kVendorId = 0x1E4E;
constexpr uint16_t kProductId = 0x7101;
// The default report layout, against which the tests check IDs and lengths: an IIC report is 191
// data bytes and the ID byte, 192 in all.
const devsim::BridgeReportShape kShape{};

std::shared_ptr<devsim::SimHidDevice> Keyboard() {
  return std::make_shared<devsim::PassiveHidDevice>(platform::HidAttributes{0x046D, 0xC31C, 0x6400},
                                                    devsim::KeyboardDescriptor());
}

// IDs above 0x7FFF: the kernel hands them over in signed 16-bit fields.
std::shared_ptr<devsim::SimHidDevice> OtherDevice() {
  // As a signed 16-bit number 0xFEED is -275, and widening that without going through uint16_t
  // first would give 0xFFFFFEED. These IDs therefore catch a missing conversion that the
  // keyboard's vendor ID, 0x046D, would let through.
  return std::make_shared<devsim::PassiveHidDevice>(platform::HidAttributes{0xFEED, 0xBEEF, 0x0200},
                                                    devsim::MouseDescriptor());
}

// A keyboard at /dev/hidraw0, the capture device at /dev/hidraw1 and another device at
// /dev/hidraw2, seen through the hidraw backend.
class HidrawSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hidraw_testing::UnderUmockdevWrapper()) << "run this test under umockdev-wrapper";
    // Added out of order: udev lists the nodes by their place in /sys, not by creation.
    other_path = testbed.Add(2, OtherDevice());
    // The node is backed by the trace and not by the bare bridge, so each report that gets through
    // hidraw is recorded and can be checked by the tests.
    bridge_path = testbed.Add(1, machine.trace);
    keyboard_path = testbed.Add(0, Keyboard());
    ASSERT_FALSE(other_path.empty() || bridge_path.empty() || keyboard_path.empty());
  }

  hidraw_testing::HidrawTestbed testbed;
  devsim::SimMachine machine{kVendorId, kProductId};
  platform::HidrawBackend backend;
  std::string keyboard_path, bridge_path, other_path;
};

TEST_F(HidrawSystemTest, EnumerationListsNodesInUdevOrderWithIdsFromHidId) {
  const auto interfaces = backend.Enumerate();
  ASSERT_TRUE(interfaces.has_value());
  std::vector<std::tuple<std::string, uint16_t, uint16_t>> listed;
  for (const platform::HidInterfaceInfo& info : *interfaces) {
    listed.emplace_back(info.path, info.vendor_id, info.product_id);
    // The opened node tells the same IDs through HIDIOCGRAWINFO.
    platform::HidOpenResult opened = backend.Open(info.path, platform::HidOpenOptions{});
    // Stops before the connection is used, since a failed open leaves it null.
    ASSERT_TRUE(opened.connection) << info.path;
    const auto attributes = opened.connection->Attributes();
    ASSERT_TRUE(attributes.has_value()) << info.path;
    EXPECT_EQ(attributes->vendor_id, info.vendor_id) << info.path;
    EXPECT_EQ(attributes->product_id, info.product_id) << info.path;
  }
  const std::vector<std::tuple<std::string, uint16_t, uint16_t>> expected = {
      {"/dev/hidraw0", 0x046D, 0xC31C},
      {"/dev/hidraw1", kVendorId, kProductId},
      {"/dev/hidraw2", 0xFEED, 0xBEEF}};
  // Compares the whole list at once, so a missing node, an extra one or a different order all
  // fail.
  EXPECT_EQ(listed, expected);
}

TEST_F(HidrawSystemTest, FindHidDeviceOpensTheBridgeWithItsDescriptorAndCaps) {
  hid::HidDiscovery discovery;
  discovery.wanted_vendor_id = kVendorId;
  discovery.wanted_product_id = kProductId;
  std::vector<hid::HidDeviceRecord> records;
  uint32_t count = 0;
  ASSERT_TRUE(hid::FindHidDevice(discovery, backend, records, count));
  ASSERT_TRUE(discovery.device_found);
  // The keyboard at /dev/hidraw0 is listed first and passed over, which puts the bridge at index
  // 1.
  ASSERT_EQ(discovery.found_index, 1u);
  const hid::HidDeviceRecord& record = records[1];
  EXPECT_EQ(record.device_path, bridge_path);
  EXPECT_EQ(record.attributes.vendor_id, kVendorId);
  EXPECT_EQ(record.attributes.product_id, kProductId);
  EXPECT_EQ(record.caps.usage_page, 0xFF00);
  // The flash report is the longest of the three in both directions, so it sets the length, with
  // one byte added for the report ID.
  EXPECT_EQ(record.caps.report_byte_length[hid::KindIndex(ReportKind::kInput)],
            kShape.flash_count + 1);
  EXPECT_EQ(record.caps.report_byte_length[hid::KindIndex(ReportKind::kOutput)],
            kShape.flash_count + 1);
  const auto& outputs = record.Reports(ReportKind::kOutput).value_caps;
  ASSERT_EQ(outputs.size(), 3u);
  EXPECT_EQ(outputs[0].report_id, kShape.flash_id);
  EXPECT_EQ(outputs[0].report_count, kShape.flash_count);
  EXPECT_EQ(outputs[1].report_id, kShape.command_id);
  EXPECT_EQ(outputs[1].report_count, kShape.command_count);
  EXPECT_EQ(outputs[2].report_id, kShape.iic_id);
  EXPECT_EQ(outputs[2].report_count, kShape.iic_count);
  EXPECT_EQ(record.Reports(ReportKind::kInput).value_caps.size(), 3u);
  EXPECT_TRUE(machine.trace->Exchanges().empty()) << "discovery sends no report";
}

// The backend hands the requested length to the device unchanged, even far beyond the buffer,
// and keeps no more of the answer than the buffer holds.
TEST_F(HidrawSystemTest, GetInputReportKeepsNoMoreThanTheBuffer) {
  // Gives the device 24 distinct bytes, 0x40 to 0x57, to answer with. That is more than the 16 the
  // test keeps, so the cut falls inside the answer.
  std::array<uint8_t, 24> hdmi{};
  for (size_t i = 0; i < hdmi.size(); ++i) hdmi[i] = static_cast<uint8_t>(0x40 + i);
  machine.bridge->SetHdmiInfo(hdmi);
  platform::HidOpenResult opened = backend.Open(bridge_path, platform::HidOpenOptions{});
  ASSERT_TRUE(opened.connection);

  constexpr size_t kKept = 16;
  // The buffer is really 64 bytes, though the backend is told 16. The 0xCC filling behind them
  // shows any write past the stated size without the test itself overrunning memory.
  std::vector<uint8_t> buffer(64, 0xCC);
  buffer[0] = kShape.iic_id;
  // The sub-command 0x0B goes in the high byte and the report length 192 in the low byte, giving
  // 0x0BC0, or 3008.
  const uint32_t requested = 0x0B00u | (kShape.iic_count + 1u);
  ASSERT_TRUE(opened.connection->GetInputReport(buffer.data(), kKept, requested).ok());

  // The answer starts at byte 0, so it replaces the report ID that was put there for the request.
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + kKept, hdmi.begin()));
  EXPECT_TRUE(
      std::all_of(buffer.begin() + kKept, buffer.end(), [](uint8_t b) { return b == 0xCC; }));
  const auto wire = machine.trace->Exchanges();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].report_id, kShape.iic_id);
  EXPECT_EQ(wire[0].requested_length, requested);
}

// The kernel answers a GET_REPORT ioctl with the number of bytes the device sent, the report
// alone, however long the request (here 3008 for a 192-byte report).
TEST_F(HidrawSystemTest, GetReportIoctlReturnsTheReportLength) {
  // Goes to the node directly and not through the backend, to check the kernel behaviour that the
  // testbed imitates and the backend builds on.
  const int fd = ::open(bridge_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> buffer(0x0BC0, 0);
  buffer[0] = kShape.iic_id;
  // The length is part of the ioctl number itself, so the buffer must be at least as large as the
  // number given in the macro.
  const int got = ::ioctl(fd, HIDIOCGINPUT(0x0BC0), buffer.data());
  ::close(fd);
  EXPECT_EQ(got, kShape.iic_count + 1);
}

TEST_F(HidrawSystemTest, MissingNodeReportsNotFound) {
  const platform::HidOpenResult opened = backend.Open("/dev/hidraw99", platform::HidOpenOptions{});
  EXPECT_FALSE(opened.connection);
  EXPECT_EQ(opened.error, platform::HidOpenError::kNotFound);
}

TEST_F(HidrawSystemTest, NodeWithoutPermissionReportsAccessDenied) {
  ASSERT_TRUE(testbed.OpenToOtherUsers());
  // A first open with the mode wide open serves as a control: if it works as the other user, the
  // later refusal can only come from the changed mode.
  ASSERT_TRUE(testbed.SetNodeMode(bridge_path, 0666));
  platform::HidOpenResult allowed;
  // Root passes file mode checks, so the open has to run as another user. Where the thread can't
  // switch, the test is skipped, since it could not show a refusal.
  if (!hidraw_testing::RunAsOtherUser(
          [&] { allowed = backend.Open(bridge_path, platform::HidOpenOptions{}); })) {
    GTEST_SKIP() << "this thread cannot take another filesystem user (root without CAP_SETUID)";
  }
  EXPECT_TRUE(allowed.connection) << "the node opens while its mode lets everyone in";
  // A descriptor that is already open keeps its access when the mode changes, so the control
  // connection is dropped and the node opened anew.
  allowed.connection.reset();

  ASSERT_TRUE(testbed.SetNodeMode(bridge_path, 0000));
  platform::HidOpenResult denied;
  hid::HidDiscovery discovery;
  discovery.wanted_vendor_id = kVendorId;
  discovery.wanted_product_id = kProductId;
  std::vector<hid::HidDeviceRecord> records;
  uint32_t count = 0;
  bool searched = false;
  // Results are stored in outer variables and checked afterwards, because an ASSERT inside the
  // lambda would leave only the lambda and not the test.
  ASSERT_TRUE(hidraw_testing::RunAsOtherUser([&] {
    denied = backend.Open(bridge_path, platform::HidOpenOptions{});
    searched = hid::FindHidDevice(discovery, backend, records, count);
  }));
  EXPECT_FALSE(denied.connection);
  EXPECT_EQ(denied.error, platform::HidOpenError::kAccessDenied);
  // The search itself succeeds, since the nodes can still be listed; the refusal is reported
  // through the discovery flag.
  ASSERT_TRUE(searched);
  EXPECT_FALSE(discovery.device_found);
  EXPECT_TRUE(discovery.access_denied);
}

// The same system with the capture device opened through the hidraw backend.
class HidrawBridgeTest : public HidrawSystemTest {
 protected:
  void SetUp() override {
    HidrawSystemTest::SetUp();
    // An ASSERT that fails in the base SetUp returns only from that function, so without this
    // check the setup would go on with nodes that may not exist.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Open(device, backend));
    // Drops whatever opening the bridge exchanged, so that the tests can count exchanges from
    // their own first command.
    machine.trace->Clear();
  }

  // Finds the capture device through `through` and sets the bridge up on it.
  static bool Open(bridge::BridgeDevice& bridge_device, platform::HidBackend& through) {
    // The backend is a parameter so that the in-process reference is opened by the same steps as
    // the device behind hidraw.
    hid::HidDiscovery discovery;
    discovery.wanted_vendor_id = kVendorId;
    discovery.wanted_product_id = kProductId;
    return bridge::OpenBridge(bridge_device, discovery, through);
  }

  // As a member of the derived class it is destroyed before the base's backend, machine and
  // testbed, which it was opened through.
  bridge::BridgeDevice device;
};

constexpr std::array<uint8_t, bridge::kHdmiInfoLength> kHdmi = {
    0x00, 0x1F, 0xA0, 0x01, 0x80, 0x07, 0x38, 0x04, 0x3C, 0x00, 0x01, 0x02,
    0x00, 0x00, 0x98, 0x08, 0x65, 0x04, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44};

// Both machines must be prepared by this one function: the comparison only means something if they
// start from the same registers, GPIO level and HDMI bytes.
void PrepareDevice(devsim::SimMachine& target) {
  target.mcu->SetRegister(devsim::kMcuRegVersion1, 0x5A);
  target.mcu->SetRegister(devsim::kMcuRegVersion2, 0xA5);
  target.bridge->SetGpioInput(3, 1);
  target.bridge->SetHdmiInfo(kHdmi);
}

// What the command routines returned and read in one run of the same commands.
struct CommandResults {
  // The return values in call order. The defaulted comparison below covers each member, so a field
  // added here is compared without further work, but it has to be added to PrintTo by hand.
  std::vector<uint32_t> returned;
  uint32_t register_value = 0;
  std::vector<uint8_t> mcu_reply;
  uint8_t iic_write_code = 0xFF;
  uint8_t gpio_level = 0;
  std::array<uint8_t, bridge::kHdmiInfoLength> hdmi{};
  bool operator==(const CommandResults&) const = default;
};

// GoogleTest finds this by its name and argument type when a comparison fails. The uint8_t members
// are turned into int because a stream would print them as characters.
void PrintTo(const CommandResults& r, std::ostream* out) {
  *out << "{register " << r.register_value << ", mcu " << testing::PrintToString(r.mcu_reply)
       << ", iic write " << int{r.iic_write_code} << ", gpio " << int{r.gpio_level} << ", hdmi "
       << bridge::FormatHdmiInfo(r.hdmi) << ", returned " << testing::PrintToString(r.returned)
       << "}";
}

// Runs a fixed sequence of commands and collects what came back. The order matters, since the
// exchanges of two runs are later compared one by one.
CommandResults RunCommands(bridge::BridgeDevice& device) {
  CommandResults r;
  uint32_t written = 0x80000001;
  r.returned.push_back(bridge::RegAccess(device, bridge::kKindRegWrite, 0x03FF0000, written));
  r.returned.push_back(
      bridge::RegAccess(device, bridge::kKindRegRead, 0x03FF0000, r.register_value));
  // The buffer serves both ways: it goes in with the register number in byte 0 and comes back with
  // the acknowledge code there, followed by the two bytes read. With the prepared registers that
  // is the code, 0x5A and 0xA5.
  r.mcu_reply = {devsim::kMcuRegVersion1, 0, 0};
  r.returned.push_back(
      bridge::IicAccess(device, bridge::kKindIicRead, bridge::kMcuIicAddress, 1, r.mcu_reply, 2));
  // Register 0x10 and the value 0x55 to store in it. After the write, byte 0 holds the device's
  // acknowledge code in place of the register number.
  std::vector<uint8_t> write = {0x10, 0x55};
  r.returned.push_back(
      bridge::IicAccess(device, bridge::kKindIicWrite, bridge::kMcuIicAddress, 2, write, 0));
  r.iic_write_code = write[0];
  uint8_t direction = 1;
  r.returned.push_back(bridge::GpioAccess(device, bridge::kKindGpioDirection, 2, direction));
  r.returned.push_back(bridge::GpioAccess(device, bridge::kKindGpioRead, 3, r.gpio_level));
  r.returned.push_back(bridge::RequestHdmiInfo(device, r.hdmi));
  return r;
}

// Separates reading from sending. For a get, the bytes depend on the buffer offered; for a set,
// they are exactly what the caller sent.
bool IsGet(ExchangeKind kind) {
  return kind == ExchangeKind::kGetInput || kind == ExchangeKind::kGetFeature;
}

// The same exchanges reached the device: the same reports sent, the same lengths asked for, and
// the same answers as far as the in-process buffers reach (through hidraw the device answers
// into a buffer of the requested length).
void ExpectSameWire(const std::vector<devsim::Exchange>& actual,
                    const std::vector<devsim::Exchange>& expected) {
  // Must be fatal, because the loop below indexes both lists by the length of the first.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    // Adds the expected exchange to each failure in this round, which otherwise would not tell at
    // which step the two runs parted.
    SCOPED_TRACE(devsim::FormatExchange(expected[i]));
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_EQ(actual[i].report_id, expected[i].report_id);
    EXPECT_EQ(actual[i].requested_length, expected[i].requested_length);
    EXPECT_EQ(actual[i].ok, expected[i].ok);
    if (!IsGet(expected[i].kind)) {
      EXPECT_EQ(actual[i].bytes, expected[i].bytes);
      continue;
    }
    // The two answers can differ in length, so only the common start is compared and std::equal
    // stays inside both vectors.
    const size_t n = std::min(actual[i].bytes.size(), expected[i].bytes.size());
    EXPECT_TRUE(std::equal(actual[i].bytes.begin(), actual[i].bytes.begin() + n,
                           expected[i].bytes.begin()));
  }
}

TEST_F(HidrawBridgeTest, CommandsWorkAsWithTheInProcessSimulator) {
  devsim::SimMachine reference(kVendorId, kProductId);
  bridge::BridgeDevice in_process;
  ASSERT_TRUE(Open(in_process, reference.hid));
  // The fixture has already cleared its own trace, so the reference needs the same for the two
  // lists to start at the same command.
  reference.trace->Clear();
  PrepareDevice(machine);
  PrepareDevice(reference);

  const CommandResults through_hidraw = RunCommands(device);
  const CommandResults expected = RunCommands(in_process);

  EXPECT_EQ(through_hidraw, expected);
  // A command routine returns 0 on failure. Equal results alone would also be met by two runs that
  // failed alike, so success and the values are checked on their own.
  EXPECT_TRUE(std::all_of(through_hidraw.returned.begin(), through_hidraw.returned.end(),
                          [](uint32_t result) { return result != 0; }));
  EXPECT_EQ(through_hidraw.register_value, 0x80000001u);
  EXPECT_EQ(through_hidraw.mcu_reply, (std::vector<uint8_t>{devsim::kIicAck, 0x5A, 0xA5}));
  EXPECT_EQ(through_hidraw.iic_write_code, devsim::kIicAck);
  // Looks into the simulated chips as well: the write must have reached the MCU register and the
  // direction change GPIO 2, not just have returned success.
  EXPECT_EQ(machine.mcu->Register(0x10), 0x55);
  EXPECT_EQ(machine.bridge->Gpio(2).direction, 1);
  EXPECT_EQ(through_hidraw.gpio_level, 1);
  EXPECT_EQ(through_hidraw.hdmi, kHdmi);
  ExpectSameWire(machine.trace->Exchanges(), reference.trace->Exchanges());
}

// The IIC read asks for the input report with its sub-command in the high byte of the length,
// far beyond the report's own 192 bytes, and the device sees that length unchanged.
TEST_F(HidrawBridgeTest, IicReadOfMcuRegisterSendsTheSubCommandInTheLength) {
  machine.mcu->SetRegister(devsim::kMcuRegVersion1, 0x5A);
  std::vector<uint8_t> buffer = {devsim::kMcuRegVersion1, 0};
  ASSERT_NE(bridge::IicAccess(device, bridge::kKindIicRead, bridge::kMcuIicAddress, 1, buffer, 1),
            0u);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{devsim::kIicAck, 0x5A}));
  const auto wire = machine.trace->Exchanges();
  // One command makes two exchanges, and the answer is fetched by the second. Its requested length
  // is 0x0700 with 192 in the low byte, 0x07C0 or 1984.
  ASSERT_EQ(wire.size(), 2u);
  EXPECT_EQ(wire[1].kind, ExchangeKind::kGetInput);
  EXPECT_EQ(wire[1].report_id, kShape.iic_id);
  EXPECT_EQ(wire[1].requested_length, 0x0700u | 192u);
}

// The connection method a test calls. It is kept apart from ExchangeKind, which is what the device
// saw, so a call that arrives as another kind of request is noticed.
enum class ReportCall { kGetInput, kSetOutput, kGetFeature, kSetFeature };

// One way of exchanging a report, used by two tests: one where the device accepts it and one where
// it refuses. The errno and the cause matter only for the refusal.
struct ReportCallCase {
  const char* name;
  ReportCall call;
  ExchangeKind seen_as;
  uint32_t length;  // the requested length of a get, the report length of a set
  int refusal_errno;
  platform::ErrorCause reason;  // what the connection says about the refusal
};

// Without this GoogleTest would print the parameter as raw bytes.
void PrintTo(const ReportCallCase& c, std::ostream* out) {
  *out << c.name;
}

platform::Status Call(platform::HidConnection& connection, ReportCall call,
                      std::vector<uint8_t>& buffer, uint32_t length) {
  // A get passes the buffer's size and the requested length separately, as they may differ. A set
  // passes only the length, so the buffer must hold at least that many bytes, which RequestBuffer
  // sees to.
  switch (call) {
    case ReportCall::kGetInput:
      return connection.GetInputReport(buffer.data(), buffer.size(), length);
    case ReportCall::kSetOutput:
      return connection.SetOutputReport(buffer.data(), length);
    case ReportCall::kGetFeature:
      return connection.GetFeatureReport(buffer.data(), buffer.size(), length);
    case ReportCall::kSetFeature:
      return connection.SetFeatureReport(buffer.data(), length);
  }
  // Reached only by a value outside the enumeration, since each named case returns.
  return platform::Status::Failure(platform::ErrorCause::kInvalidRequest);
}

constexpr uint8_t kReportId = 0x05;
constexpr size_t kGetBufferSize = 8;

// A get starts with the report ID and zeros; a set is the report ID and 1, 2, 3, ...
std::vector<uint8_t> RequestBuffer(const ReportCallCase& c) {
  // A get has 8 bytes of room however much it asks for, up to 776 in the table. A set gets exactly
  // the report's length: 9 gives the ID and then 1 to 8.
  std::vector<uint8_t> buffer(IsGet(c.seen_as) ? kGetBufferSize : c.length, 0);
  for (size_t i = 1; !IsGet(c.seen_as) && i < buffer.size(); ++i)
    buffer[i] = static_cast<uint8_t>(i);
  buffer[0] = kReportId;
  return buffer;
}

// Answers every get with the report ID followed by 0xA1, 0xA2, ... and takes every set.
class AcceptingDevice final : public devsim::SimHidDevice {
 public:
  platform::HidAttributes Attributes() const override { return {0x1209, 0x0001, 0x0100}; }
  std::vector<uint8_t> ReportDescriptor() const override { return devsim::MouseDescriptor(); }
  bool GetInputReport(uint8_t* buffer, size_t size, uint32_t) override {
    return Answer(buffer, size);
  }
  bool SetOutputReport(const uint8_t*, size_t) override { return true; }
  bool GetFeatureReport(uint8_t* buffer, size_t size, uint32_t) override {
    return Answer(buffer, size);
  }
  bool SetFeatureReport(const uint8_t*, size_t) override { return true; }

 private:
  static bool Answer(uint8_t* buffer, size_t size) {
    // Byte 0 is left alone, so the ID in the answer is the one that came with the request. For
    // long requests the pattern wraps at 8 bits, but only its first seven bytes fit the tests'
    // buffer.
    for (size_t i = 1; i < size; ++i) buffer[i] = static_cast<uint8_t>(0xA0 + i);
    return true;
  }
};

// One device behind /dev/hidraw0, watched through a trace, opened through the backend.
class ReportCallTest : public ::testing::TestWithParam<ReportCallCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(hidraw_testing::UnderUmockdevWrapper()) << "run this test under umockdev-wrapper";
  }
  // The trace wraps the device before the node is made, so it also records refused requests. A
  // failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  void OpenNode(std::shared_ptr<devsim::SimHidDevice> device) {
    trace = std::make_shared<devsim::TracedHidDevice>(std::move(device));
    path = testbed.Add(0, trace);
    ASSERT_FALSE(path.empty());
    connection = backend.Open(path, platform::HidOpenOptions{}).connection;
    ASSERT_TRUE(connection);
  }

  hidraw_testing::HidrawTestbed testbed;
  platform::HidrawBackend backend;
  std::shared_ptr<devsim::TracedHidDevice> trace;
  std::string path;
  // Declared last and so destroyed first, while the backend and the testbed's node still exist.
  std::unique_ptr<platform::HidConnection> connection;
};

TEST_P(ReportCallTest, ReachesTheDeviceAsItsOwnRequestWithTheLengthUnchanged) {
  const ReportCallCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenNode(std::make_shared<AcceptingDevice>()));
  std::vector<uint8_t> buffer = RequestBuffer(c);
  ASSERT_TRUE(Call(*connection, c.call, buffer, c.length).ok());
  const auto wire = trace->Exchanges();
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_EQ(wire[0].kind, c.seen_as);
  EXPECT_EQ(wire[0].report_id, kReportId);
  // For a set the trace gives the report's own length here, so one check serves all four calls.
  EXPECT_EQ(wire[0].requested_length, c.length);
  if (IsGet(c.seen_as)) {
    EXPECT_EQ(buffer, (std::vector<uint8_t>{kReportId, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
  } else {
    EXPECT_EQ(wire[0].bytes, buffer);
  }
}

TEST_P(ReportCallTest, RefusedByTheDeviceReturnsFalseAndKeepsNothing) {
  const ReportCallCase& c = GetParam();
  // This device refuses all four kinds of report, and the node then turns the refusal into the
  // errno set on the next line.
  ASSERT_NO_FATAL_FAILURE(OpenNode(Keyboard()));
  testbed.Node(path).SetRefusalErrno(c.refusal_errno);
  std::vector<uint8_t> buffer = RequestBuffer(c);
  // The copy shows that a refused get leaves the caller's buffer as it was, report ID included.
  const std::vector<uint8_t> before = buffer;
  const platform::Status refused = Call(*connection, c.call, buffer, c.length);
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.cause(), c.reason);
  // The original errno is kept beside the broader cause, so EPIPE and EIO can still be told apart
  // though both count as refused.
  EXPECT_EQ(refused.error().system_error, c.refusal_errno);
  EXPECT_EQ(buffer, before);
  const auto wire = trace->Exchanges();
  // The refusal came from the device and not from a check ahead of it, and the request was sent
  // once, without a retry.
  ASSERT_EQ(wire.size(), 1u);
  EXPECT_FALSE(wire[0].ok);
}

// The gets ask for 0x0308 and 0x0108, far more than their 8-byte buffer, to show that the length
// isn't cut to fit. Each row has its own errno, so together they cover the three causes: refused,
// timed out and gone.
INSTANTIATE_TEST_SUITE_P(
    AllReportKinds, ReportCallTest,
    ::testing::Values(ReportCallCase{"GetInput", ReportCall::kGetInput, ExchangeKind::kGetInput,
                                     0x0300 | 8, EPIPE, platform::ErrorCause::kRefused},
                      ReportCallCase{"SetOutput", ReportCall::kSetOutput, ExchangeKind::kSetOutput,
                                     9, EIO, platform::ErrorCause::kRefused},
                      ReportCallCase{"GetFeature", ReportCall::kGetFeature,
                                     ExchangeKind::kGetFeature, 0x0100 | 8, ETIMEDOUT,
                                     platform::ErrorCause::kTimedOut},
                      ReportCallCase{"SetFeature", ReportCall::kSetFeature,
                                     ExchangeKind::kSetFeature, 9, ENODEV,
                                     platform::ErrorCause::kGone}),
    [](const ::testing::TestParamInfo<ReportCallCase>& row) {
      return std::string(row.param.name);
    });

}  // namespace
