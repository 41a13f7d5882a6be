/*
 * Checks whether the capture device is found on a SuperSpeed connection, and what the registers of
 * the MCU make of the working state. The port tests feed a device list, taken from the simulated
 * machine or written out by hand, into BuildUsbTree or CheckUsbPort and compare the tree or the
 * status. The hot-plug tests change the simulated tree, look at the names and events it reports
 * and run the same check again. The mode tests set two registers, call RunModeCheck with a
 * callback that records what would be shown, and compare both the record and the outcome.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devsim/sim_usb_tree.h"
#include "tests/support/bridge_fixture.h"
#include "usbport/mode_check.h"
#include "usbport/port_check.h"
#include "usbport/usb_tree.h"

namespace {

using devsim::SimCapturePort;
using usbport::UsbPortStatus;

constexpr uint16_t kVid = testing_support::kVendorId;
constexpr uint16_t kPid = testing_support::kProductId;

// A backend that lists exactly the devices a test gives it.
class ListBackend final : public platform::UsbTreeBackend {
 public:
  explicit ListBackend(std::vector<platform::UsbDeviceInfo> devices)
      : devices_(std::move(devices)) {}
  // The optional always holds a value here, so an empty list means a machine without devices, not
  // a failed listing. The failed listing is tested with SetListFails on the simulated tree.
  std::optional<std::vector<platform::UsbDeviceInfo>> ListUsbDevices() override { return devices_; }

 private:
  std::vector<platform::UsbDeviceInfo> devices_;
};

// Derives the name from bus and devpath: bus 1 with "0" gives "usb1", bus 1 with "2.3" gives
// "1-2.3". The syspath follows from the name and is the key for speed lookups, so two entries with
// the same bus and devpath share one key unless a test changes it.
platform::UsbDeviceInfo Entry(uint32_t bus, std::string devpath, uint8_t device_class,
                              uint32_t maxchild, uint16_t vid, uint16_t pid, std::string speed) {
  platform::UsbDeviceInfo info;
  info.busnum = bus;
  // Copied, not moved, because the next line still reads devpath.
  info.devpath = devpath;
  info.name = devpath == "0" ? "usb" + std::to_string(bus) : std::to_string(bus) + "-" + devpath;
  info.syspath = "/sys/test/" + info.name;
  info.device_class = device_class;
  info.maxchild = maxchild;
  info.vendor_id = vid;
  info.product_id = pid;
  info.speed = std::move(speed);
  return info;
}

// A root hub has devpath "0" and device class 9, the USB hub class. The ports argument becomes
// maxchild, which limits the port numbers its children can use.
platform::UsbDeviceInfo Root(uint32_t bus, uint32_t ports = 4) {
  return Entry(bus, "0", 9, ports, 0x1D6B, 3, "5000");
}
platform::UsbDeviceInfo Hub(uint32_t bus, std::string devpath, uint32_t ports = 4) {
  return Entry(bus, std::move(devpath), 9, ports, 0x05E3, 0x0620, "5000");
}
// Not a hub: the class is not 9 and maxchild is 0, so an entry below it finds no parent to hang
// on. The ParentIsNoHub case relies on this.
platform::UsbDeviceInfo Capture(uint32_t bus, std::string devpath, std::string speed = "5000") {
  return Entry(bus, std::move(devpath), 0xEF, 0, kVid, kPid, std::move(speed));
}

// ---- The port check on the simulated machine -------------------------------------------------

struct PlacementCase {
  const char* name;
  SimCapturePort where;
  UsbPortStatus expected;
};

class SimMachinePortTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(SimMachinePortTest, OnlySuperSpeedConnectionPasses) {
  devsim::SimUsbTree tree;
  devsim::PopulateSimUsbMachine(tree, GetParam().where, kVid, kPid, /*with_module=*/true);
  EXPECT_EQ(usbport::CheckUsbPort(tree, kVid, kPid), GetParam().expected);
}

// gtest builds the test names from the name field, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Placements, SimMachinePortTest,
    ::testing::Values(
        PlacementCase{"RootUsb3", SimCapturePort::kRootUsb3, UsbPortStatus::kSuperSpeed},
        PlacementCase{"RootUsb2", SimCapturePort::kRootUsb2, UsbPortStatus::kNotSuperSpeed},
        PlacementCase{"BehindUsb3Hub", SimCapturePort::kBehindUsb3Hub, UsbPortStatus::kSuperSpeed},
        PlacementCase{"BehindUsb2Hub", SimCapturePort::kBehindUsb2Hub,
                      UsbPortStatus::kNotSuperSpeed},
        PlacementCase{"Absent", SimCapturePort::kAbsent, UsbPortStatus::kNoDevice}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(UsbTree, ExternalHubBecomesHubNodeWithTheDeviceOnItsPort) {
  devsim::SimUsbTree tree;
  const auto layout =
      devsim::PopulateSimUsbMachine(tree, SimCapturePort::kBehindUsb3Hub, kVid, kPid);
  const auto devices = tree.ListUsbDevices();
  ASSERT_TRUE(devices);
  const usbport::UsbHostControllers model = usbport::BuildUsbTree(*devices);
  // Has to hold before root_hubs[1] is read. Index 1 is bus 2, whose hub 2-2 carries the capture
  // device.
  ASSERT_EQ(model.root_hubs.size(), 2u);
  const usbport::Usb_Hub& root = *model.root_hubs[1];
  EXPECT_TRUE(root.is_root_hub());
  EXPECT_EQ(root.description(), "RootHub");
  EXPECT_EQ(root.speed_class(), usbport::kSpeedNone);
  ASSERT_EQ(root.children().size(), 4u);
  // Children are indexed by port number minus one: hub 2-2 on port 2 is slot 1, and the device on
  // the hub's own port 1 is slot 0. The cast gives null for an empty slot as well as for a child
  // that is no hub, so the assertion below covers both.
  const auto* hub = dynamic_cast<const usbport::Usb_Hub*>(root.children()[1].get());
  ASSERT_NE(hub, nullptr);
  EXPECT_FALSE(hub->is_root_hub());
  EXPECT_EQ(hub->description(), "Standard-USB-Hub");
  EXPECT_TRUE(hub->driver_key().empty());
  EXPECT_EQ(hub->speed_class(), usbport::kSpeedSuper);
  ASSERT_NE(hub->children()[0], nullptr);
  EXPECT_EQ(hub->children()[0]->driver_key(), "/sys/devices/simulated/usb2/2-2/" + layout.capture);
  // An unused port keeps its slot as a null pointer, which holds the other indexes in place. Code
  // that walks the children has to expect null.
  EXPECT_EQ(root.children()[0], nullptr) << "empty port";
  EXPECT_EQ(model.FindSpeed(""), usbport::kSpeedNone) << "hubs have no driver key";
  EXPECT_EQ(model.FindSpeed("/sys/devices/simulated/usb1/1-1"), usbport::kSpeedFull);
}

// ---- Tree building from odd lists -------------------------------------------------------------

struct ListCase {
  const char* name;
  std::vector<platform::UsbDeviceInfo> devices;
  // A listed device that cannot be placed in the tree still counts as present, so those cases
  // expect kNotSuperSpeed. kNoDevice is left for lists with no match outside the root hubs.
  UsbPortStatus expected;
};

class DeviceListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(DeviceListTest, PortCheckResult) {
  ListBackend backend(GetParam().devices);
  // When several devices carry the wanted ids, the last one in the list decides: 5000 on port 1
  // followed by 480 on port 2 gives kNotSuperSpeed, and the reverse order gives kSuperSpeed.
  EXPECT_EQ(usbport::CheckUsbPort(backend, kVid, kPid), GetParam().expected);
}

// A devpath lists the port taken at each level: "2.3" is port 3 of the hub on port 2, whatever the
// list order. The parent must be a hub on the same bus with enough ports, so port 3 fails under
// Root(1, 2). Five external hubs with the device at the sixth level pass, one level more fails. A
// maxchild of 4000000000 is cut down, yet port 255 still works.
INSTANTIATE_TEST_SUITE_P(
    Lists, DeviceListTest,
    ::testing::Values(
        ListCase{"ChildListedBeforeItsHub",
                 {Capture(1, "2.3"), Hub(1, "2"), Root(1)},
                 UsbPortStatus::kSuperSpeed},
        ListCase{"HubMissing", {Root(1), Capture(1, "2.3")}, UsbPortStatus::kNotSuperSpeed},
        ListCase{"ParentIsNoHub",
                 {Root(1), Capture(1, "2"), Capture(1, "2.1")},
                 UsbPortStatus::kNotSuperSpeed},
        ListCase{
            "PortBeyondMaxchild", {Root(1, 2), Capture(1, "3")}, UsbPortStatus::kNotSuperSpeed},
        ListCase{"OtherBusHasNoSuchHub",
                 {Root(1), Hub(1, "2"), Root(2), Capture(2, "2.1")},
                 UsbPortStatus::kNotSuperSpeed},
        ListCase{"MalformedDevpath", {Root(1), Capture(1, "1..2")}, UsbPortStatus::kNotSuperSpeed},
        ListCase{"PortZero", {Root(1), Capture(1, "0.1")}, UsbPortStatus::kNotSuperSpeed},
        ListCase{"NonNumericDevpath", {Root(1), Capture(1, "x")}, UsbPortStatus::kNotSuperSpeed},
        ListCase{"DeeperThanUsbAllows",
                 {Root(1), Hub(1, "1"), Hub(1, "1.1"), Hub(1, "1.1.1"), Hub(1, "1.1.1.1"),
                  Hub(1, "1.1.1.1.1"), Hub(1, "1.1.1.1.1.1"), Capture(1, "1.1.1.1.1.1.1")},
                 UsbPortStatus::kNotSuperSpeed},
        ListCase{"FiveHubsDeepIsFine",
                 {Root(1), Hub(1, "1"), Hub(1, "1.1"), Hub(1, "1.1.1"), Hub(1, "1.1.1.1"),
                  Hub(1, "1.1.1.1.1"), Capture(1, "1.1.1.1.1.1")},
                 UsbPortStatus::kSuperSpeed},
        ListCase{"HugeMaxchildIsClamped",
                 {Root(1, 4000000000u), Capture(1, "255")},
                 UsbPortStatus::kSuperSpeed},
        ListCase{"UnknownSpeed", {Root(1), Capture(1, "1", "53.3")}, UsbPortStatus::kNotSuperSpeed},
        ListCase{"SuperSpeedPlus", {Root(1), Capture(1, "1", "10000")}, UsbPortStatus::kSuperSpeed},
        ListCase{"LaterMatchDecidesUsb2Last",
                 {Root(1), Capture(1, "1"), Capture(1, "2", "480")},
                 UsbPortStatus::kNotSuperSpeed},
        ListCase{"LaterMatchDecidesUsb3Last",
                 {Root(1), Capture(1, "2", "480"), Capture(1, "1")},
                 UsbPortStatus::kSuperSpeed},
        ListCase{"RootHubWithWantedIdsIsNoMatch",
                 {Entry(1, "0", 9, 4, kVid, kPid, "5000")},
                 UsbPortStatus::kNoDevice},
        ListCase{"Empty", {}, UsbPortStatus::kNoDevice}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST(UsbTree, TakenPortKeepsFirstDevice) {
  auto first = Capture(1, "1");
  auto second = Capture(1, "1", "480");
  // Both entries sit on port 1 of bus 1 and would get the same syspath. A different one is needed
  // to tell the lookups apart, or the second would find the first device.
  second.syspath = "/sys/test/other";
  const auto model = usbport::BuildUsbTree({Root(1), first, second});
  EXPECT_EQ(model.FindSpeed(first.syspath), usbport::kSpeedSuper);
  EXPECT_EQ(model.FindSpeed(second.syspath), usbport::kSpeedNone);
}

TEST(UsbTree, SpeedClasses) {
  // A rate needs an exact known value below 5000, so "4999" and "53.3" give 255, while "20000"
  // still falls in class 3. "99999999999" does not fit 32 bits and must give 255, not a wrapped
  // number.
  const std::vector<std::pair<const char*, uint8_t>> cases = {
      {"1.5", 0},    {"12", 1}, {"480", 2},    {"5000", 3},   {"20000", 3},
      {"4999", 255}, {"", 255}, {"53.3", 255}, {"fast", 255}, {"99999999999", 255},
  };
  for (const auto& [text, speed_class] : cases) {
    EXPECT_EQ(usbport::SpeedClassFromMbps(text), speed_class) << text;
  }
}

TEST(UsbPortCheck, ListThatCannotBeHadIsNoDevice) {
  devsim::SimUsbTree tree;
  devsim::PopulateSimUsbMachine(tree, SimCapturePort::kRootUsb3, kVid, kPid);
  // The capture device stays plugged in at a place that otherwise passes, so the result comes from
  // the failed listing alone.
  tree.SetListFails(true);
  EXPECT_EQ(usbport::CheckUsbPort(tree, kVid, kPid), UsbPortStatus::kNoDevice);
}

// ---- The simulated tree and hot-plug
// --------------------------------------------------------------

class SimUsbTreeTest : public ::testing::Test {
 protected:
  SimUsbTreeTest() {
    // Set before the machine is populated, and it writes into this fixture's events, so a test
    // sees plugs and unplugs in the order they happen.
    tree.SetHotplugListener([this](const devsim::UsbHotplugEvent& event) {
      events.emplace_back(event.action, event.device.name);
    });
    layout = devsim::PopulateSimUsbMachine(tree, SimCapturePort::kBehindUsb2Hub, kVid, kPid,
                                           /*with_module=*/true);
    // Drops what populating the machine reported, so each test starts with an empty record and can
    // compare the whole vector.
    events.clear();
  }

  devsim::SimUsbTree tree;
  devsim::SimUsbLayout layout;
  std::vector<std::pair<devsim::UsbHotplugAction, std::string>> events;
};

TEST_F(SimUsbTreeTest, ListsDevicesAsTheKernelNamesThem) {
  EXPECT_EQ(layout.usb2_root, "usb1");
  EXPECT_EQ(layout.usb3_root, "usb2");
  EXPECT_EQ(layout.hub, "1-2");
  EXPECT_EQ(layout.capture, "1-2.1");
  const auto devices = tree.ListUsbDevices();
  ASSERT_TRUE(devices);
  std::optional<platform::UsbDeviceInfo> module, capture;
  for (const auto& device : *devices) {
    if (device.name == layout.module) module = device;
    if (device.name == layout.capture) capture = device;
  }
  // Both must be found before they are dereferenced below; a name missing from the list leaves its
  // optional empty.
  ASSERT_TRUE(module && capture);
  EXPECT_EQ(module->vendor_id, devsim::kModuleVendorId);
  EXPECT_EQ(module->product_id, devsim::kModuleProductId);
  EXPECT_EQ(capture->devpath, "2.1");
  EXPECT_EQ(capture->busnum, 1u);
  EXPECT_EQ(capture->speed, "480");
  EXPECT_EQ(capture->syspath, "/sys/devices/simulated/usb1/1-2/1-2.1");
}

TEST_F(SimUsbTreeTest, UnplugTakesHubWithChildrenFirstAndReplugChangesTheResult) {
  ASSERT_TRUE(tree.Unplug(layout.hub));
  using devsim::UsbHotplugAction;
  // The child is reported before the hub it hangs on. Comparing the whole vector also shows that
  // no other device was removed.
  const decltype(events) expected = {{UsbHotplugAction::kRemove, "1-2.1"},
                                     {UsbHotplugAction::kRemove, "1-2"}};
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(tree.IsPlugged(layout.capture));
  EXPECT_EQ(usbport::CheckUsbPort(tree, kVid, kPid), UsbPortStatus::kNoDevice);
  EXPECT_FALSE(tree.Unplug(layout.hub));

  const std::string name =
      tree.Plug(layout.usb3_root, 3, {kVid, kPid, 0, 0}, devsim::kUsbSpeedSuper);
  EXPECT_EQ(name, "2-3");
  EXPECT_EQ(events.back(), std::make_pair(UsbHotplugAction::kAdd, std::string("2-3")));
  EXPECT_EQ(usbport::CheckUsbPort(tree, kVid, kPid), UsbPortStatus::kSuperSpeed);
}

TEST_F(SimUsbTreeTest, PlugRefusesWhatUsbCannotDo) {
  const devsim::SimUsbIdentity thing{0x1234, 0x5678, 0, 0};
  EXPECT_EQ(tree.Plug(layout.usb2_root, 1, thing, "12"), "") << "port taken";
  EXPECT_EQ(tree.Plug(layout.usb2_root, 0, thing, "12"), "") << "no port 0";
  EXPECT_EQ(tree.Plug(layout.usb2_root, 5, thing, "12"), "") << "only 4 ports";
  EXPECT_EQ(tree.Plug("usb9", 1, thing, "12"), "") << "unknown hub";
  EXPECT_EQ(tree.Plug(layout.capture, 1, thing, "12"), "") << "not a hub";
  // A refused plug returns an empty name and must not tell the listener anything either.
  EXPECT_TRUE(events.empty());
}

// ---- The working/standby check -----------------------------------------------------------------

struct ModeCase {
  const char* name;
  // In the cases below, mode 1 is the one that leads to a message. With mode 0 or 2 nothing is
  // shown and the outcome is kGoOn, even though the working register holds 5.
  uint8_t mode;
  uint8_t working;
  std::optional<uint8_t> working_after_message;  // what the user changed while the box was up
  std::optional<usbport::WorkingState> shown;    // nullopt: nothing is shown
  usbport::ModeCheckOutcome outcome;
};

// BridgeFixture supplies the test base and the simulated device, so the parameter comes in through
// WithParamInterface instead of TestWithParam, which would bring in a second test base.
class ModeCheckTest : public testing_support::BridgeFixture,
                      public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeCheckTest, MessageAndOutcome) {
  ASSERT_TRUE(opened);
  const ModeCase& c = GetParam();
  machine.mcu->SetRegister(usbport::MCU_REG_MODE, c.mode);
  machine.mcu->SetRegister(usbport::MCU_REG_WORKING, c.working);
  std::vector<usbport::WorkingState> shown;
  // The callback runs inside RunModeCheck, so a register changed here is already new when the
  // outcome is decided. With working at 5 and then 0, kWorking is shown but the outcome is kGoOn;
  // with 0 and then 1, kStandby is shown but the outcome is kCloseDialog.
  const auto outcome = usbport::RunModeCheck(device, [&](usbport::WorkingState state) {
    shown.push_back(state);
    if (c.working_after_message) {
      machine.mcu->SetRegister(usbport::MCU_REG_WORKING, *c.working_after_message);
    }
  });
  EXPECT_EQ(outcome, c.outcome);
  // At most one entry, so a message shown twice fails as well.
  const std::vector<usbport::WorkingState> expected_shown =
      c.shown ? std::vector<usbport::WorkingState>{*c.shown} : std::vector<usbport::WorkingState>{};
  EXPECT_EQ(shown, expected_shown);
}

constexpr usbport::WorkingState kStandby = usbport::WorkingState::kStandby;
constexpr usbport::WorkingState kWorking = usbport::WorkingState::kWorking;
using Outcome = usbport::ModeCheckOutcome;

INSTANTIATE_TEST_SUITE_P(
    Registers, ModeCheckTest,
    ::testing::Values(ModeCase{"Standby", 1, 0, std::nullopt, kStandby, Outcome::kGoOn},
                      ModeCase{"Working", 1, 5, std::nullopt, kWorking, Outcome::kCloseDialog},
                      ModeCase{"WorkingButClosedDuringMessage", 1, 5, 0, kWorking, Outcome::kGoOn},
                      ModeCase{"StandbyButStartedDuringMessage", 1, 0, 1, kStandby,
                               Outcome::kCloseDialog},
                      ModeCase{"BootLoader", 0, 5, std::nullopt, std::nullopt, Outcome::kGoOn},
                      ModeCase{"OtherMode", 2, 5, std::nullopt, std::nullopt, Outcome::kGoOn}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

class ModeCheckFailureTest : public testing_support::BridgeFixture {};

TEST_F(ModeCheckFailureTest, UnreadableMcuCountsAsWorking) {
  ASSERT_TRUE(opened);
  // Closing the record makes the register reads fail while the device object stays usable as an
  // argument. The check then reports kWorking and closes the dialog instead of going on with an
  // unknown state.
  hid::CloseHidDevice(device.record);
  std::vector<usbport::WorkingState> shown;
  EXPECT_EQ(
      usbport::RunModeCheck(device, [&](usbport::WorkingState state) { shown.push_back(state); }),
      Outcome::kCloseDialog);
  EXPECT_EQ(shown, std::vector<usbport::WorkingState>{kWorking});
}

}  // namespace
