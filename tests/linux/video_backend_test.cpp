// The V4L2/UVC video backend against fake video4linux nodes whose ioctls the simulated vendor
// chip answers, and its descriptor parser on good and malformed blobs. Run under
// umockdev-wrapper.

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "devsim/xu_video_device.h"
#include "platform/clock.h"
#include "platform/linux/uvc_descriptors.h"
#include "platform/linux/v4l2_video_backend.h"
#include "platform/vendor_property_block.h"
#include "vendorlib/chip_transport.h"
#include "vendorlib/unit_guids.h"
#include "vendorlib/xu_2595.h"
#include "vendorlib/xu_native.h"
#include "video_testbed.h"

namespace {

using devsim::XuUnitKind;
using devsim::XuVideoConfig;
using devsim::XuVideoDevice;
using platform::VideoCategory;
using Bytes = std::vector<uint8_t>;

const std::string kNativePath = "\\\\?\\usb#vid_1e4e&pid_7101&mi_00#1-2";
const std::string k2595Path = "\\\\?\\usb#vid_1e4e&pid_7101&mi_00#1-3.1";

// Shared ownership lets a test keep its handle on the chip and set or read registers while the
// fake nodes answer from the same object.
std::shared_ptr<XuVideoDevice> Chip(XuUnitKind unit, uint32_t foreign_units = 0,
                                    bool xdata_ex = true) {
  XuVideoConfig config;
  config.unit = unit;
  config.foreign_units_before = foreign_units;
  config.xdata_ex = xdata_ex;
  return std::make_shared<XuVideoDevice>(config);
}

// ---- Descriptor parser ----

Bytes NativeBlob() {
  return devsim::XuVideoUsbDescriptors({}, 0x1E4E, 0x7101);
}

// Offset of the first extension unit descriptor in a blob.
size_t FirstUnitOffset(const Bytes& blob) {
  // Each descriptor starts with its own length, which is the step to the next one. Type 0x24 with
  // subtype 0x06 marks a UVC extension unit. The bound keeps all three bytes read here inside the
  // blob.
  for (size_t at = 0; at + 2 < blob.size(); at += blob[at]) {
    if (blob[at + 1] == 0x24 && blob[at + 2] == 0x06) return at;
    // A zero length would keep `at` in place and loop forever.
    if (blob[at] == 0) break;
  }
  // 0 stands for "no unit found". It cannot be a real unit's offset, because the blob starts with
  // the device descriptor.
  return 0;
}

// `units` is the expected count. A malformed blob expects 0, even where intact descriptors come
// before the damage.
struct BlobCase {
  const char* name;
  Bytes blob;
  uint8_t interface_number;
  size_t units;
};

class UvcDescriptorParserTest : public ::testing::TestWithParam<BlobCase> {};

TEST_P(UvcDescriptorParserTest, FindsTheUnitsOfWellFormedBlobsOnly) {
  const BlobCase& c = GetParam();
  EXPECT_EQ(platform::ParseUvcExtensionUnits(c.blob, c.interface_number).size(), c.units);
}

// `drop` must not exceed the blob's size, or the unsigned subtraction wraps around.
BlobCase Truncated(const char* name, size_t drop) {
  Bytes blob = NativeBlob();
  blob.resize(blob.size() - drop);
  return {name, blob, 0, 0};
}

// `unit_offset` counts from the start of the first extension unit, not from the start of the blob,
// so offset 0 is that unit's length byte.
BlobCase Patched(const char* name, size_t unit_offset, uint8_t value, size_t units = 0) {
  Bytes blob = NativeBlob();
  blob[FirstUnitOffset(blob) + unit_offset] = value;
  return {name, blob, 0, units};
}

BlobCase SecondConfiguration() {
  Bytes blob = NativeBlob();
  // The device descriptor takes 18 bytes, and all that follows is the configuration. Appending it
  // again gives device, configuration, configuration; the expected count stays 1, so the repeated
  // unit must not be counted.
  const Bytes config(blob.begin() + 18, blob.end());
  blob.insert(blob.end(), config.begin(), config.end());
  return {"second_configuration_ignored", blob, 0, 1};
}

// The patched offsets follow the UVC unit layout: length at 0, GUID at 4 to 19, control count at
// 20, pin count at 21, one source ID at 22, control size at 23. A length of 20 thus ends just
// before the control count. Dropping all but 19 bytes leaves the 18-byte device descriptor and a
// single stray byte.
INSTANTIATE_TEST_SUITE_P(
    Blobs, UvcDescriptorParserTest,
    ::testing::Values(BlobCase{"native", NativeBlob(), 0, 1},
                      BlobCase{"foreign_then_own",
                               devsim::XuVideoUsbDescriptors(
                                   {XuUnitKind::k2595, true, true, true, 0xA1, 1, 3, 2}, 1, 2),
                               0, 3},
                      BlobCase{"other_interface", NativeBlob(), 1, 0}, BlobCase{"empty", {}, 0, 0},
                      Truncated("cut_in_last_descriptor", 3),
                      Truncated("cut_to_one_byte_past_a_descriptor", NativeBlob().size() - 19),
                      Patched("zero_length_descriptor", 0, 0), Patched("one_byte_descriptor", 0, 1),
                      Patched("unit_shorter_than_its_fields", 0, 20),
                      Patched("unit_with_too_many_pins", 21, 200),
                      Patched("unit_with_too_large_control_size", 23, 9),
                      Patched("length_past_the_end", 0, 255), SecondConfiguration()),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Order matters because filter nodes are addressed by index: with one foreign unit in front, the
// chip's own unit comes second, here with ID 5 after 4.
TEST(UvcDescriptorParserTest, UnitsComeInDescriptorOrderWithTheirIdsAndGuids) {
  XuVideoConfig config;
  config.unit = XuUnitKind::kBlock;
  config.foreign_units_before = 1;
  const auto units =
      platform::ParseUvcExtensionUnits(devsim::XuVideoUsbDescriptors(config, 1, 2), 0);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].unit_id, 4);
  EXPECT_EQ(units[0].guid, devsim::ForeignXuGuid());
  EXPECT_EQ(units[1].unit_id, 5);
  EXPECT_EQ(units[1].guid, vendorlib::kBlockXuGuid);
}

TEST(UsbVideoDevicePathTest, BuildsTheUsbFormFromIdsInterfaceAndPort) {
  EXPECT_EQ(platform::UsbVideoDevicePath(0x1E4E, 0x7101, 0, "1-2"), kNativePath);
  // Shows the padding and case rules: 0x0001 becomes "0001", 0xABCD becomes "abcd", interface 0x1F
  // becomes "1f", and the dots of a port behind hubs are kept.
  EXPECT_EQ(platform::UsbVideoDevicePath(0xABCD, 0x0001, 0x1F, "3-1.4.2"),
            "\\\\?\\usb#vid_abcd&pid_0001&mi_1f#3-1.4.2");
}

// ---- Backend under umockdev ----

// A native chip on port 1-2 (/dev/video0, video1), a 2595 chip behind a foreign unit on port
// 1-3.1 (/dev/video2, video3) and a capture node of no USB device (/dev/video4).
class V4l2BackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(video_testing::UnderUmockdevWrapper()) << "run this test under umockdev-wrapper";
    // The empty descriptor list makes the testbed use the chip's own blob. Each USB device takes
    // two node numbers, so the next one starts at 2 and the virtual node gets 4.
    ASSERT_TRUE(testbed.AddUsbDevice({native, "1-2", {}, "USB Capture HDMI"}, 0));
    ASSERT_TRUE(testbed.AddUsbDevice({chip2595, "1-3.1", {}, "Game Capture"}, 2));
    ASSERT_TRUE(testbed.AddVirtualNode(4, Chip(XuUnitKind::kNative)));
  }

  std::shared_ptr<XuVideoDevice> native = Chip(XuUnitKind::kNative, 0, /*xdata_ex=*/false);
  std::shared_ptr<XuVideoDevice> chip2595 = Chip(XuUnitKind::k2595, 1);
  // Members are destroyed in reverse order, so the backend goes before the testbed whose nodes it
  // uses.
  video_testing::VideoTestbed testbed;
  platform::V4l2VideoBackend backend;
  vendorlib::Trace trace;
  platform::VirtualClock clock;

  // A custom command through the transport of a Video Class row with unit `kind`.
  platform::Status CustomRead(std::shared_ptr<platform::CaptureFilter> filter,
                              vendorlib::XuKind kind, const vendorlib::XuNodeIds& nodes,
                              vendorlib::CustomCommand& command) {
    // The transport takes over this copy of the filter pointer, while the test's own copy stays
    // usable. The answer comes back through `command`, which is passed by reference.
    auto transport =
        vendorlib::MakeTransport(vendorlib::DeviceKind::kVideoClass, kind, {std::move(filter), {}});
    return transport->CustomRead({nodes, trace, clock}, command);
  }
};

TEST_F(V4l2BackendTest, ListsOneEntryPerUsbCaptureInterface) {
  // Five nodes exist but two entries are expected: the metadata nodes video1 and video3 are left
  // out, and so is video4, which has no USB parent.
  const auto entries = backend.List(VideoCategory::kVideoInput);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].friendly_name, "USB Capture HDMI");
  EXPECT_EQ(entries[0].device_path, kNativePath);
  EXPECT_EQ(entries[1].friendly_name, "Game Capture");
  EXPECT_EQ(entries[1].device_path, k2595Path);
  EXPECT_TRUE(backend.List(VideoCategory::kBdaReceiver).empty());
  // A path that binds as a video input must still give null in another category, and so must a
  // well-formed path whose port has no device.
  EXPECT_EQ(backend.Bind(VideoCategory::kBdaReceiver, kNativePath), nullptr);
  EXPECT_EQ(backend.Bind(VideoCategory::kVideoInput, "\\\\?\\usb#vid_1e4e&pid_7101&mi_00#9-9"),
            nullptr);
}

TEST_F(V4l2BackendTest, NodesAreTheExtensionUnitsAndSupportMeansTheSameSet) {
  auto filter = backend.Bind(VideoCategory::kVideoInput, k2595Path);
  ASSERT_NE(filter, nullptr);
  const auto topology = filter->Topology();
  ASSERT_EQ(topology.size(), 2u);
  EXPECT_EQ(topology[1], platform::TopologyNode::kExtensionUnit);
  // A probe succeeds only if index and GUID both match: node 0 is the foreign unit, node 1 the
  // chip's own, and node 2 is past the end.
  EXPECT_FALSE(filter->ProbeUnit(0, vendorlib::kXu2595Guid).ok());
  EXPECT_TRUE(filter->ProbeUnit(1, vendorlib::kXu2595Guid).ok());
  EXPECT_FALSE(filter->ProbeUnit(1, vendorlib::kNativeXuGuid).ok());
  EXPECT_FALSE(filter->ProbeUnit(2, vendorlib::kXu2595Guid).ok());
  // Topology and probes must be answered without any control query to the node.
  EXPECT_EQ(testbed.Node(2).QueryCount(), 0);
}

TEST_F(V4l2BackendTest, TransfersReachTheUnitThroughControlQueries) {
  auto filter = backend.Bind(VideoCategory::kVideoInput, k2595Path);
  ASSERT_NE(filter, nullptr);
  chip2595->SetRegister2595(1, 0x1234, 0xBEEF);
  // The register address travels high byte first, 0x12 then 0x34. The value comes back the same
  // way, so 0xBEEF arrives as 0xBE in data[1] and 0xEF in data[2].
  vendorlib::CustomCommand command{0x01, {0x12, 0x34}};
  const vendorlib::XuNodeIds nodes{0, 1, 0};
  ASSERT_TRUE(CustomRead(filter, vendorlib::XuKind::k2595, nodes, command).ok());
  EXPECT_EQ(command.data[1], 0xBE);
  EXPECT_EQ(command.data[2], 0xEF);
  const vendorlib::RegRequest write{0x0300, 2, 0x5566};
  ASSERT_TRUE(vendorlib::vidxu_2595_RegWrite(*filter, 1, write).ok());
  EXPECT_EQ(chip2595->Register2595(1, 0x0300), 0x5566);
  // The count covers the test as a whole, binding included. An extra query in the custom read or
  // the register write would change it.
  EXPECT_EQ(testbed.Node(2).QueryCount(), 4);
}

// The driver fixes a control's length at its first query: the length-controlled generations
// only work where the sizes match, and the routines fall back to the one that does.
TEST_F(V4l2BackendTest, SizeRefusalsLetTheNativeRoutinesFallBack) {
  auto filter = backend.Bind(VideoCategory::kVideoInput, kNativePath);
  ASSERT_NE(filter, nullptr);
  native->SetRegister(0x0034, 0x21);
  native->SetRegister(0x0035, 0x43);
  // The read names address 0x1234, yet the expected bytes are those of registers 0x0034 and
  // 0x0035, so the route that succeeds uses only the low address byte. The lower register is the
  // low byte: 0x21 | 0x43 << 8 = 0x4321.
  vendorlib::RegRequest read{0x1234, 2, 0};
  ASSERT_TRUE(vendorlib::vidxu_RegRead(*filter, 0, read, trace).ok());
  EXPECT_EQ(read.value, 0x4321u);
  native->SetRegister(0x0110, 0x3C);
  // Here the address goes low byte first, unlike in the 2595 command: 0x10, 0x01 selects register
  // 0x0110.
  vendorlib::CustomCommand command{10, {0x10, 0x01}};
  ASSERT_TRUE(CustomRead(filter, vendorlib::XuKind::kNative, {}, command).ok());
  EXPECT_EQ(command.data[0], 0x3C);
}

TEST_F(V4l2BackendTest, LengthAndInfoQueriesDescribeTheControl) {
  auto filter = backend.Bind(VideoCategory::kVideoInput, kNativePath);
  ASSERT_NE(filter, nullptr);
  constexpr uint8_t kXdataExRead = 26;
  const platform::XuControl control{0, vendorlib::kNativeXuGuid, kXdataExRead};
  Bytes length(2);
  ASSERT_TRUE(filter->QueryXu(control, platform::XuRequest::kGetLen, length).ok());
  // The length arrives low byte first, so 32 is the bytes 0x20, 0x00. It is compared with the
  // chip's answer and with the fixed number, so a change in the simulated chip is noticed too.
  EXPECT_EQ(length[0] | length[1] << 8, native->UvcControlLength(native->UnitId(), kXdataExRead));
  EXPECT_EQ(length[0] | length[1] << 8, 32);
  Bytes info(1);
  ASSERT_TRUE(filter->QueryXu(control, platform::XuRequest::kGetInfo, info).ok());
  EXPECT_EQ(info[0], 0x03);
  // GET_LEN answers exactly two bytes, so a three-byte buffer has to fail.
  Bytes wrong_size(3);
  EXPECT_FALSE(filter->QueryXu(control, platform::XuRequest::kGetLen, wrong_size).ok());
  Bytes missing(2);
  const platform::Status absent =
      filter->QueryXu({0, vendorlib::kNativeXuGuid, 99}, platform::XuRequest::kGetLen, missing);
  EXPECT_EQ(absent.cause(), platform::ErrorCause::kRefused) << "no such control is a refusal";
  // The fake node answers ENOENT for a control whose length is 0, and the backend must hand that
  // errno on unchanged.
  EXPECT_EQ(absent.error().system_error, ENOENT);
}

TEST_F(V4l2BackendTest, FilterPropertySetsAndShortBlocksFailWithoutAQuery) {
  auto filter = backend.Bind(VideoCategory::kVideoInput, kNativePath);
  ASSERT_NE(filter, nullptr);
  Bytes block(32);
  platform::PutVendorPropertyHeader(block, {vendorlib::kNativeXuGuid, 0x1005, 0x01});
  EXPECT_EQ(filter->VendorProperty(block).cause(), platform::ErrorCause::kNotSupported);
  EXPECT_FALSE(filter->VendorProperty(std::span(block).first(16)).ok());
  Bytes data(32);
  // The native chip has a single unit, at node 0, so node 5 is an invalid request and not a
  // refusal by the device.
  EXPECT_EQ(
      filter->QueryXu({5, vendorlib::kNativeXuGuid, 1}, platform::XuRequest::kGetCur, data).cause(),
      platform::ErrorCause::kInvalidRequest);
  // Proves that all three failures above were decided before any control query went out.
  EXPECT_EQ(testbed.Node(0).QueryCount(), 0);
}

TEST(V4l2BackendMalformedTest, MalformedDescriptorsGiveAFilterWithoutNodes) {
  // This test has no fixture, so it must make the wrapper check itself before it creates a
  // testbed.
  ASSERT_TRUE(video_testing::UnderUmockdevWrapper()) << "run this test under umockdev-wrapper";
  video_testing::VideoTestbed testbed;
  Bytes blob = NativeBlob();
  // The same cut as in the "cut_in_last_descriptor" parser case. The device must still be listed
  // and bound, only without nodes, so damaged descriptors do not hide it.
  blob.resize(blob.size() - 3);
  ASSERT_TRUE(testbed.AddUsbDevice({Chip(XuUnitKind::kNative), "2-1", blob, "Broken"}, 0));
  platform::V4l2VideoBackend backend;
  ASSERT_EQ(backend.List(VideoCategory::kVideoInput).size(), 1u);
  auto filter = backend.Bind(VideoCategory::kVideoInput, "\\\\?\\usb#vid_1e4e&pid_7101&mi_00#2-1");
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->Topology().empty());
  EXPECT_FALSE(filter->ProbeUnit(0, vendorlib::kNativeXuGuid).ok());
}

}  // namespace
