/*
 * Sends USB setup packets straight to a UsbFace and checks the descriptors and answers it gives,
 * with simulated devices behind it and no USB stack involved. One fixture puts a HID bridge on the
 * face, another a video function with an extension unit. A request goes from the face to the
 * function that has the interface and comes back as done, stalled or gone. Descriptors are cut
 * into pieces, or read back through the project's own parsers, so both directions are checked
 * against each other.
 */
#include "usbface/usb_face.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devsim/audio_variants.h"
#include "devsim/sim_machine.h"
#include "devsim/sim_profiles.h"
#include "devsim/vendor_hid_chip.h"
#include "hid/report_descriptor_parser.h"
#include "hid/report_lengths.h"
#include "platform/linux/uvc_descriptors.h"
#include "usbface/hid_function.h"
#include "usbface/uvc_function.h"

namespace {

using usbface::ControlAnswer;
using usbface::ControlEnd;
using usbface::SetupPacket;
using usbface::UsbSpeed;

constexpr uint16_t kVid = 0x1E4E;
constexpr uint16_t kPid = 0x7101;

// Sets only the two IDs; the version and the strings keep the defaults of FaceIdentity.
usbface::FaceIdentity Ids(uint16_t vendor_id, uint16_t product_id) {
  usbface::FaceIdentity identity;
  identity.vendor_id = vendor_id;
  identity.product_id = product_id;
  return identity;
}

// The backend hands out the connection for a single owner. It is turned into a shared one because
// the functions on a face take it that way.
std::shared_ptr<platform::HidConnection> OpenPath(platform::HidBackend& hid,
                                                  const std::string& path) {
  platform::HidOpenResult opened = hid.Open(path, {true, true, false, false});
  return std::shared_ptr<platform::HidConnection>(std::move(opened.connection));
}

// The bridge behind a HID interface (number 0, endpoint 1), as the updater's face shows it.
struct BridgeFace {
  // The machine is declared before the face, so it exists when the chip is opened and outlives the
  // function that holds the connection.
  explicit BridgeFace(UsbSpeed speed = UsbSpeed::kSuper)
      : machine(kVid, kPid), face(Ids(kVid, kPid), speed) {
    auto chip = OpenPath(machine.hid, devsim::kSimBridgePath);
    face.AddFunction(
        std::make_shared<usbface::HidFunction>(chip, machine.bridge->ReportDescriptor(), 0, 1));
  }
  ControlAnswer Request(SetupPacket setup, std::vector<uint8_t> out = {}) {
    return face.Control(setup, out);
  }
  devsim::SimMachine machine;
  usbface::UsbFace face;
};

// The descriptors of a configuration, one vector each, in order.
std::vector<std::vector<uint8_t>> Split(const std::vector<uint8_t>& bytes) {
  std::vector<std::vector<uint8_t>> out;
  // Byte 0 of a descriptor is its length. A length below 2 ends the loop, since 0 would never
  // advance. A descriptor that runs past the end is dropped: the bytes 2, 9, 5, 1 give one piece,
  // {2, 9}, because the next one claims 5 bytes and only 2 are left. Each piece therefore has a
  // type byte at index 1, which CountType relies on.
  for (size_t at = 0; at + 2 <= bytes.size() && bytes[at] >= 2;) {
    const size_t length = bytes[at];
    if (at + length > bytes.size()) break;
    out.emplace_back(bytes.begin() + static_cast<ptrdiff_t>(at),
                     bytes.begin() + static_cast<ptrdiff_t>(at + length));
    at += length;
  }
  return out;
}

size_t CountType(const std::vector<std::vector<uint8_t>>& descriptors, uint8_t type) {
  size_t count = 0;
  for (const auto& d : descriptors) count += d[1] == type ? 1 : 0;
  return count;
}

TEST(UsbFaceTest, HidReportDescriptorReadsBackAsTheBridgeDeclaresIt) {
  BridgeFace bridge;
  // 0x81 addresses an interface, and 0x22 in the high byte of wValue asks for its report
  // descriptor. A wLength of 0xFFFF is more than there is, so the answer comes whole and shorter
  // than asked.
  const ControlAnswer answer = bridge.Request({0x81, 0x06, 0x2200, 0, 0xFFFF});
  ASSERT_EQ(answer.end, ControlEnd::kDone);
  EXPECT_EQ(answer.data, bridge.machine.bridge->ReportDescriptor());
  const hid::DescriptorParseResult parsed = hid::ParseReportDescriptor(answer.data);
  ASSERT_TRUE(parsed.data) << parsed.error;
  const hid::ReportLengths lengths = hid::ReportLengthsById(answer.data);
  const devsim::BridgeReportShape shape;
  // The lengths include the report ID byte, which the counts in the shape leave out, hence the +
  // 1.
  EXPECT_EQ(lengths[0].at(shape.flash_id), shape.flash_count + 1);
  EXPECT_EQ(lengths[0].at(shape.command_id), shape.command_count + 1);
  EXPECT_EQ(lengths[1].at(shape.iic_id), shape.iic_count + 1);

  // The HID descriptor inside the configuration gives the report descriptor's length.
  const auto config = Split(bridge.face.ConfigurationDescriptor());
  for (const auto& d : config) {
    if (d[1] != 0x21) continue;
    // Bytes 7 and 8 hold the length, low byte first. A host uses it to size its read of the report
    // descriptor, so the two must agree.
    EXPECT_EQ(d[7] | (d[8] << 8), static_cast<int>(answer.data.size()));
  }
}

TEST(UsbFaceTest, ConfigurationHoldsWhatTheSpeedAsks) {
  for (const UsbSpeed speed : {UsbSpeed::kSuper, UsbSpeed::kHigh}) {
    SCOPED_TRACE(speed == UsbSpeed::kSuper ? "SuperSpeed" : "high speed");
    BridgeFace bridge(speed);
    const std::vector<uint8_t> config = bridge.face.ConfigurationDescriptor();
    ASSERT_GE(config.size(), 9u);
    // Bytes 2 and 3 are the total length of the configuration with everything inside it, low byte
    // first.
    EXPECT_EQ(config[2] | (config[3] << 8), static_cast<int>(config.size()));
    const auto parts = Split(config);
    // One interface (0x04) and one endpoint (0x05) at either speed; only the companion descriptor
    // depends on the speed.
    EXPECT_EQ(CountType(parts, 0x04), 1u);
    EXPECT_EQ(CountType(parts, 0x05), 1u);
    const bool super = speed == UsbSpeed::kSuper;
    EXPECT_EQ(CountType(parts, 0x30), super ? 1u : 0u);  // endpoint companions
    const std::vector<uint8_t> device = bridge.face.DeviceDescriptor();
    EXPECT_EQ(device[3], super ? 0x03 : 0x02);
    // The same byte is read differently by speed. At SuperSpeed it is an exponent, 9 for 2^9 = 512
    // bytes; at high speed it is the packet size itself, 64.
    EXPECT_EQ(device[7], super ? 9 : 64);
    // The BOS descriptor (type 0x0F) is given at SuperSpeed and stalled at high speed.
    const ControlAnswer bos = bridge.Request({0x80, 0x06, 0x0F00, 0, 0xFF});
    EXPECT_EQ(bos.end, super ? ControlEnd::kDone : ControlEnd::kStall);
    if (super) {
      // Only the low byte of the total length is compared, which is enough as long as the
      // descriptor stays under 256 bytes.
      EXPECT_EQ(bos.data.size(), size_t{bos.data[2]});
    }
  }
}

TEST(UsbFaceTest, StandardRequestsAnswerOrStall) {
  BridgeFace bridge;
  struct Case {
    const char* what;
    SetupPacket setup;
    ControlEnd end;
    size_t length;
  };
  // The lengths show how an answer is cut or built. The device descriptor is cut to the 8 bytes
  // asked for. The language list is a 2-byte header and one 2-byte ID. The product string is 2
  // bytes of header and 12 characters of UTF-16, so 26 bytes. The string at index 9 and the second
  // configuration do not exist, and both stall.
  const Case cases[] = {
      {"device descriptor, first 8 bytes", {0x80, 0x06, 0x0100, 0, 8}, ControlEnd::kDone, 8},
      {"languages", {0x80, 0x06, 0x0300, 0, 0xFF}, ControlEnd::kDone, 4},
      {"product string", {0x80, 0x06, 0x0302, 0x0409, 0xFF}, ControlEnd::kDone, 2 + 2 * 12},
      {"string that does not exist", {0x80, 0x06, 0x0309, 0x0409, 0xFF}, ControlEnd::kStall, 0},
      {"device qualifier", {0x80, 0x06, 0x0600, 0, 10}, ControlEnd::kStall, 0},
      {"second configuration", {0x80, 0x06, 0x0201, 0, 0xFF}, ControlEnd::kStall, 0},
      {"device status", {0x80, 0x00, 0, 0, 2}, ControlEnd::kDone, 2},
      {"SET_SEL", {0x00, 0x30, 0, 0, 6}, ControlEnd::kDone, 0},
      {"request to an interface nobody has", {0xA1, 0x01, 0x0102, 5, 32}, ControlEnd::kStall, 0},
      {"vendor request", {0xC0, 0x01, 0, 0, 4}, ControlEnd::kStall, 0},
  };
  usbface::FaceIdentity identity{kVid, kPid, 0x0100, "Maker", "HDMI-CAPTURE", ""};
  // No function is added to this face, so whatever succeeds here is answered by the face itself.
  usbface::UsbFace named(identity, UsbSpeed::kSuper);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ControlAnswer answer = named.Control(c.setup, {});
    EXPECT_EQ(answer.end, c.end);
    EXPECT_EQ(answer.data.size(), c.length);
  }
}

TEST(UsbFaceTest, HidClassRequestsGoToTheBridgeOrStall) {
  BridgeFace bridge;
  const devsim::BridgeReportShape shape;
  // A command the bridge takes (a 32-byte output report), and its answer in an input report
  // whose requested length carries the sub-command in its high byte.
  std::vector<uint8_t> command(shape.command_count + 1u, 0);
  // Byte 0 is the report ID and has to match the low byte of wValue below. The 2 in the high byte
  // of wValue marks an output report, the 1 in the read that follows an input report.
  command[0] = shape.command_id;
  command[1] = 0x07;
  command[2] = 0x03;
  command[3] = 0x03;
  const ControlAnswer set = bridge.Request(
      {0x21, 0x09, uint16_t(0x0200 | shape.command_id), 0, uint16_t(command.size())}, command);
  EXPECT_EQ(set.end, ControlEnd::kDone);
  // The wLength of 0x0220 is 544 if taken as a plain number, yet the answer is one report long.
  // Its low byte, 0x20, is 32.
  const ControlAnswer get =
      bridge.Request({0xA1, 0x01, uint16_t(0x0100 | shape.command_id), 0, 0x0220});
  ASSERT_EQ(get.end, ControlEnd::kDone);
  // The whole report, as the bridge answers it (its answer fills the report from byte 0 on).
  EXPECT_EQ(get.data.size(), shape.command_count + 1u);

  struct Case {
    const char* what;
    SetupPacket setup;
    std::vector<uint8_t> out;
    ControlEnd end;
  };
  // The requests share one bridge and run in order. The refused ones must leave it working,
  // because SET_IDLE comes after them and its value is read back below.
  const Case cases[] = {
      {"input report the descriptor does not have",
       {0xA1, 0x01, 0x0109, 0, 64},
       {},
       ControlEnd::kStall},
      {"feature report of a bridge that has none",
       {0xA1, 0x01, 0x0302, 0, 32},
       {},
       ControlEnd::kStall},
      {"output report of a wrong length",
       {0x21, 0x09, 0x0202, 0, 3},
       {2, 7, 3},
       ControlEnd::kStall},
      {"output report whose ID byte differs",
       {0x21, 0x09, 0x0202, 0, 2},
       {3, 0},
       ControlEnd::kStall},
      {"SET_IDLE", {0x21, 0x0A, 0x0400, 0, 0}, {}, ControlEnd::kDone},
      {"GET_PROTOCOL of a device without boot protocol",
       {0xA1, 0x03, 0, 0, 1},
       {},
       ControlEnd::kStall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bridge.Request(c.setup, c.out).end, c.end);
  }
  // GET_IDLE returns the 4 that SET_IDLE carried in the high byte of its wValue, 0x0400. The rate
  // is kept between requests, so this check has to come after the loop.
  const ControlAnswer idle = bridge.Request({0xA1, 0x02, 0, 0, 1});
  ASSERT_EQ(idle.end, ControlEnd::kDone);
  EXPECT_EQ(idle.data, std::vector<uint8_t>{4});
}

TEST(UsbFaceTest, UnpluggedBridgeAnswersAsGone) {
  BridgeFace bridge;
  devsim::UnplugSimCapture(bridge.machine);
  // A lost device is told apart from a refused request: kGone here, where a request the bridge
  // does not take gives kStall.
  EXPECT_EQ(bridge.Request({0xA1, 0x01, 0x0102, 0, 32}).end, ControlEnd::kGone);
}

TEST(UsbFaceTest, VendorChipFeatureReportsGoThrough) {
  devsim::SimHidBackend hid;
  auto chip = std::make_shared<devsim::VendorHidChip>();
  // The value is placed in the chip beforehand, so the 0x5A read below can only have come through
  // the face.
  chip->SetRegister(0x0012, 0x5A);
  hid.AddDevice("chip", chip);
  usbface::UsbFace face(Ids(0x1B80, 0xE31D), UsbSpeed::kSuper);
  face.AddFunction(std::make_shared<usbface::HidFunction>(OpenPath(hid, "chip"),
                                                          devsim::VendorHidDescriptor(), 0, 1));
  // A register read: the command report names it, the data report answers it.
  const std::vector<uint8_t> command{devsim::kVendorCommandReport, 0x00, 0x12, 0x01, 0x00};
  const ControlAnswer set = face.Control({0x21, 0x09, 0x0387, 0, 5}, command);
  ASSERT_EQ(set.end, ControlEnd::kDone);
  // The 3 in the high byte of wValue marks a feature report. One command allows one read: this one
  // uses it up, and the same request sent again below stalls.
  const ControlAnswer got = face.Control({0xA1, 0x01, 0x0393, 0, 41}, {});
  ASSERT_EQ(got.end, ControlEnd::kDone);
  EXPECT_EQ(got.data.size(), 41u);
  EXPECT_EQ(got.data[0], 0x5A);  // the chip's answer fills the report from byte 0 on
  // A data report that no command announced is refused.
  EXPECT_EQ(face.Control({0xA1, 0x01, 0x0393, 0, 41}, {}).end, ControlEnd::kStall);
}

// The product's audio unit behind a video function (interfaces 0 and 1, endpoint 1).
struct ProductXuFace {
  // The unit is created first because the search for extension units runs on it, and the units
  // found are what the video function describes and answers for.
  ProductXuFace()
      : xu(std::make_shared<devsim::SimProductXu>()), face(Ids(0x1B80, 0xE31D), UsbSpeed::kSuper) {
    units = usbface::FindExtensionUnits(*xu, {devsim::ProductAudioXuGuid()});
    face.AddFunction(std::make_shared<usbface::UvcFunction>(xu, units, 0, 1));
  }
  // Joins the device descriptor and the configuration, the layout Linux gives in a device's
  // descriptors file and the one the parser is fed with.
  std::vector<uint8_t> Descriptors() const {
    std::vector<uint8_t> all = face.DeviceDescriptor();
    const std::vector<uint8_t> config = face.ConfigurationDescriptor();
    all.insert(all.end(), config.begin(), config.end());
    return all;
  }
  std::shared_ptr<devsim::SimProductXu> xu;
  std::vector<usbface::FaceExtensionUnit> units;
  usbface::UsbFace face;
};

TEST(UsbFaceTest, ExtensionUnitsReadBackWithTheFiltersGuids) {
  ProductXuFace video;
  ASSERT_EQ(video.units.size(), 1u);
  // The node index ties the unit in the USB descriptors to its place in the filter; a wrong one
  // would send requests to another node.
  EXPECT_EQ(video.units[0].node, video.xu->UnitNodeIndex());
  const auto parsed = platform::ParseUvcExtensionUnits(video.Descriptors(), 0);
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_EQ(parsed[0].unit_id, usbface::kFirstExtensionUnitId);
  EXPECT_EQ(parsed[0].guid, devsim::ProductAudioXuGuid());
  // 0xEF is the class for devices that group interfaces with an association descriptor, which a
  // video function needs to join its control and streaming interfaces.
  EXPECT_EQ(video.face.DeviceClass(), 0xEF);
  const auto parts = Split(video.face.ConfigurationDescriptor());
  EXPECT_EQ(CountType(parts, 0x0B), 1u);  // the interface association
  EXPECT_EQ(CountType(parts, 0x04), 2u);
}

TEST(UsbFaceTest, ExtensionUnitRequestsAnswerAsTheUnit) {
  ProductXuFace video;
  // wIndex carries the unit ID in its high byte and the interface in its low byte, here 0. The
  // selector likewise goes into the high byte of wValue.
  const uint16_t unit = uint16_t(usbface::kFirstExtensionUnitId << 8);
  const auto selector = [](uint32_t s) { return uint16_t(s << 8); };
  const ControlAnswer length =
      video.face.Control({0xA1, 0x85, selector(devsim::kProductXuBlock), unit, 2}, {});
  ASSERT_EQ(length.end, ControlEnd::kDone);
  // GET_LEN answers with two bytes, low byte first, so {6, 0} is a length of 6. The reads of the
  // block below ask for exactly that many.
  EXPECT_EQ(length.data, (std::vector<uint8_t>{6, 0}));
  const ControlAnswer info =
      video.face.Control({0xA1, 0x86, selector(devsim::kProductXuSetChannel), unit, 1}, {});
  ASSERT_EQ(info.end, ControlEnd::kDone);
  // In the GET_INFO answer bit 0 stands for reading and bit 1 for setting. 0x02 therefore matches
  // the stall that a GET_CUR of this control gets in the table below.
  EXPECT_EQ(info.data, std::vector<uint8_t>{0x02});  // set only

  // The first byte picks the channel, the second is its value. The write is checked twice: in the
  // unit itself, and at byte 1 of the block read back through the face.
  const std::vector<uint8_t> earphone{1, 0x2A};
  EXPECT_EQ(
      video.face.Control({0x21, 0x01, selector(devsim::kProductXuSetChannel), unit, 2}, earphone)
          .end,
      ControlEnd::kDone);
  EXPECT_EQ(video.xu->Channel(1), 0x2A);
  const ControlAnswer block =
      video.face.Control({0xA1, 0x81, selector(devsim::kProductXuBlock), unit, 6}, {});
  ASSERT_EQ(block.end, ControlEnd::kDone);
  EXPECT_EQ(block.data[1], 0x2A);

  struct Case {
    const char* what;
    SetupPacket setup;
    ControlEnd end;
  };
  // One row for each thing that can be wrong, namely the direction, the selector and the unit, so
  // that each is refused on its own. The last row shows that a valid request other than GET_CUR
  // still goes through.
  const Case cases[] = {
      {"GET_CUR of a set-only control",
       {0xA1, 0x81, selector(devsim::kProductXuSetChannel), unit, 2},
       ControlEnd::kStall},
      {"GET_LEN of a control the unit lacks",
       {0xA1, 0x85, selector(1), unit, 2},
       ControlEnd::kStall},
      {"a unit that does not exist",
       {0xA1, 0x85, selector(devsim::kProductXuBlock), 0x0900, 2},
       ControlEnd::kStall},
      {"the camera terminal", {0xA1, 0x81, 0x0100, 0x0100, 1}, ControlEnd::kStall},
      {"GET_MAX of a control",
       {0xA1, 0x83, selector(devsim::kProductXuBlock), unit, 6},
       ControlEnd::kDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(video.face.Control(c.setup, {}).end, c.end);
  }
}

TEST(UsbFaceTest, StreamingInterfaceAnswersTheProbeControl) {
  ProductXuFace video;
  // The low byte of wIndex is now 1, the streaming interface, and its high byte is 0 since no unit
  // is meant. Selector 1 is the probe control and selector 2 the commit control.
  const ControlAnswer probe = video.face.Control({0xA1, 0x81, 0x0100, 1, 26}, {});
  ASSERT_EQ(probe.end, ControlEnd::kDone);
  ASSERT_EQ(probe.data.size(), usbface::kProbeControlLength);
  EXPECT_EQ(probe.data[2], 1);  // format 1
  EXPECT_EQ(probe.data[3], 1);  // frame 1
  std::vector<uint8_t> chosen = probe.data;
  chosen[3] = 7;  // a frame the interface does not offer is not taken
  // The request is accepted, not stalled, although the frame is wrong. The interface corrects the
  // value, so the commit control reads back frame 1, and a host has to read it to learn what was
  // chosen.
  EXPECT_EQ(video.face.Control({0x21, 0x01, 0x0200, 1, 26}, chosen).end, ControlEnd::kDone);
  EXPECT_EQ(video.face.Control({0xA1, 0x81, 0x0200, 1, 26}, {}).data[3], 1);
  EXPECT_EQ(video.face.Control({0xA1, 0x85, 0x0100, 1, 2}, {}).data, (std::vector<uint8_t>{26, 0}));
  // A block of 3 bytes cannot be a probe control of 26, so the length alone makes it stall.
  EXPECT_EQ(video.face.Control({0x21, 0x01, 0x0100, 1, 3}, std::vector<uint8_t>{1, 2, 3}).end,
            ControlEnd::kStall);
  // Selector 3 is neither probe nor commit, and the function does not offer it.
  EXPECT_EQ(video.face.Control({0xA1, 0x81, 0x0300, 1, 26}, {}).end, ControlEnd::kStall);
}

}  // namespace
