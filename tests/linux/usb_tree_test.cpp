// The udev USB backend and the port check against fake sysfs trees (run under umockdev-wrapper).
#include <gtest/gtest.h>
#include <umockdev.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/sim_usb_tree.h"
#include "platform/linux/udev_usb_backend.h"
#include "umockdev_support.h"
#include "usbport/port_check.h"

namespace {

constexpr uint16_t kVid = 0x1E4E;
constexpr uint16_t kPid = 0x7101;

using TestbedPtr = umockdev_support::GObjectPtr<UMockdevTestbed>;
using umockdev_support::UnderUmockdevWrapper;

// Pads with leading zeros to at least `digits` lower-case digits and adds no "0x": Hex(9, 2) gives
// "09", Hex(0x1E4E, 4) gives "1e4e". A wider value is not cut. The buffer holds the eight digits
// of a 32-bit value with room to spare.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, value);
  return text;
}

// One device as umockdev-record writes it, at the simulated device's own sysfs path.
std::string Record(const platform::UsbDeviceInfo& device, unsigned devnum) {
  // The "P:" line holds the path below the sysfs mount, so "/sys/devices/x" becomes "/devices/x".
  // The syspath must begin with "/sys"; the prefix is dropped by length and not compared.
  std::string record = "P: " + device.syspath.substr(std::string("/sys").size()) + "\n";
  record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
  // The bus number is written twice, as a uevent property (E:) and as a sysfs attribute (A:), so
  // it can be found either way.
  record += "E: BUSNUM=" + std::to_string(device.busnum) + "\n";
  record += "A: busnum=" + std::to_string(device.busnum) + "\n";
  record += "A: devnum=" + std::to_string(devnum) + "\n";
  record += "A: devpath=" + device.devpath + "\n";
  record += "A: maxchild=" + std::to_string(device.maxchild) + "\n";
  record += "A: bDeviceClass=" + Hex(device.device_class, 2) + "\n";
  record += "A: idVendor=" + Hex(device.vendor_id, 4) + "\n";
  record += "A: idProduct=" + Hex(device.product_id, 4) + "\n";
  // The second line feed makes the empty line that ends a record, which lets Records() join them
  // without a separator.
  record += "A: speed=" + device.speed + "\n\n";
  return record;
}

std::string Records(const std::vector<platform::UsbDeviceInfo>& devices) {
  std::string records;
  // Numbers run from 1 across the whole list and do not restart on each bus. ExpectSameDevice does
  // not compare them, so they need not match the simulated machine.
  unsigned devnum = 1;
  for (const auto& device : devices) records += Record(device, devnum++);
  return records;
}

// Works on its own copy, so the caller's list keeps its order. The order is plain string order
// ("1-10" before "1-2"), which is enough to pair two lists by index.
std::vector<platform::UsbDeviceInfo> SortedBySyspath(std::vector<platform::UsbDeviceInfo> devices) {
  std::sort(devices.begin(), devices.end(),
            [](const auto& a, const auto& b) { return a.syspath < b.syspath; });
  return devices;
}

void ExpectSameDevice(const platform::UsbDeviceInfo& got, const platform::UsbDeviceInfo& want) {
  // Adds the device's path to the message of each failure below, since the values alone would not
  // tell which device differs.
  SCOPED_TRACE(want.syspath);
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.syspath, want.syspath);
  EXPECT_EQ(got.busnum, want.busnum);
  EXPECT_EQ(got.devpath, want.devpath);
  EXPECT_EQ(got.maxchild, want.maxchild);
  EXPECT_EQ(got.device_class, want.device_class);
  EXPECT_EQ(got.vendor_id, want.vendor_id);
  EXPECT_EQ(got.product_id, want.product_id);
  EXPECT_EQ(got.speed, want.speed);
}

// A fresh fake /sys for one test; removed with the object.
class UsbTestbed : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against the
    // machine's real /sys.
    ASSERT_TRUE(UnderUmockdevWrapper()) << "run this test under umockdev-wrapper";
    testbed_.reset(umockdev_testbed_new());
    ASSERT_NE(testbed_, nullptr);
  }

  // A function that returns a value cannot use ASSERT macros, so this records a non-fatal failure
  // and returns false. The caller wraps it in ASSERT_TRUE to stop the test.
  bool Add(const std::string& records) {
    const std::string error = umockdev_support::AddRecords(testbed_.get(), records);
    EXPECT_TRUE(error.empty()) << error;
    return error.empty();
  }

  UMockdevTestbed* testbed() const { return testbed_.get(); }

  // Constructed with the fixture, before SetUp creates the testbed. The tests therefore depend on
  // the backend looking at the tree when it is asked, not when it is built.
  platform::UdevUsbBackend backend;

 private:
  TestbedPtr testbed_;
};

struct TreeCase {
  const char* name;
  devsim::SimCapturePort where;
  usbport::UsbPortStatus expected;
};

class FakeSysfsPortTest : public UsbTestbed, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(FakeSysfsPortTest, BackendListsTheTreeAndPortCheckJudgesIt) {
  devsim::SimUsbTree sim;
  devsim::PopulateSimUsbMachine(sim, GetParam().where, kVid, kPid, /*with_module=*/true);
  // The simulated list serves twice: as the source of the records and as the expected result. A
  // field lost in the records or in the backend's reading shows up as a difference.
  const auto sim_devices = sim.ListUsbDevices();
  ASSERT_TRUE(sim_devices);
  ASSERT_TRUE(Add(Records(*sim_devices)));

  const auto listed = backend.ListUsbDevices();
  ASSERT_TRUE(listed);
  const auto got = SortedBySyspath(*listed);
  const auto want = SortedBySyspath(*sim_devices);
  // Fatal, because the loop indexes both lists with one counter and must not run past the shorter
  // one.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ExpectSameDevice(got[i], want[i]);

  // The check gets the udev backend and not the simulator, so its verdict rests on values read
  // back from the fake sysfs.
  EXPECT_EQ(usbport::CheckUsbPort(backend, kVid, kPid), GetParam().expected);
}

// The speed of the whole route decides: the same port type behind a USB 3 hub still counts as
// SuperSpeed, behind a USB 2 hub it does not. The names become test name suffixes, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Trees, FakeSysfsPortTest,
    ::testing::Values(TreeCase{"RootHubSuperSpeed", devsim::SimCapturePort::kRootUsb3,
                               usbport::UsbPortStatus::kSuperSpeed},
                      TreeCase{"ExternalHub", devsim::SimCapturePort::kBehindUsb3Hub,
                               usbport::UsbPortStatus::kSuperSpeed},
                      TreeCase{"ExternalUsb2Hub", devsim::SimCapturePort::kBehindUsb2Hub,
                               usbport::UsbPortStatus::kNotSuperSpeed},
                      TreeCase{"Usb2Port", devsim::SimCapturePort::kRootUsb2,
                               usbport::UsbPortStatus::kNotSuperSpeed},
                      TreeCase{"NoDevice", devsim::SimCapturePort::kAbsent,
                               usbport::UsbPortStatus::kNoDevice}),
    [](const auto& test_info) { return std::string(test_info.param.name); });

TEST_F(UsbTestbed, EmptyMachineListsNothing) {
  const auto listed = backend.ListUsbDevices();
  // An engaged optional with an empty list means "read, nothing there", which is distinct from a
  // failed listing.
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(usbport::CheckUsbPort(backend, kVid, kPid), usbport::UsbPortStatus::kNoDevice);
}

// Interfaces are no devices; devices whose identity cannot be read are left out; odd optional
// attributes read as their defaults.
TEST_F(UsbTestbed, UnreadableDevicesAreLeftOutAndInterfacesIgnored) {
  // Two name/value lists follow the parent, each closed by its own nullptr: first the sysfs
  // attributes, then the uevent properties. The returned path belongs to the caller and serves as
  // parent below, so it is freed only after the last child is added.
  gchar* root = umockdev_testbed_add_device(testbed(), "usb", "usb2", nullptr, "busnum", "2",
                                            "devpath", "0", "maxchild", "4", "bDeviceClass", "09",
                                            "idVendor", "1d6b", "idProduct", "0003", "speed",
                                            "5000", nullptr, "DEVTYPE", "usb_device", nullptr);
  ASSERT_NE(root, nullptr);
  auto add = [&](const char* name, const char* devpath, const char* vendor, const char* busnum,
                 const char* maxchild) {
    g_free(umockdev_testbed_add_device(testbed(), "usb", name, root, "busnum", busnum, "devpath",
                                       devpath, "maxchild", maxchild, "bDeviceClass", "00",
                                       "idVendor", vendor, "idProduct", "7101", "speed", "5000",
                                       nullptr, "DEVTYPE", "usb_device", nullptr));
  };
  add("2-1", "1", "zz", "2", "0");       // vendor ID that is no number
  add("2-2", "2", "1e4e", "two", "0");   // bus number that is no number
  add("2-3", "3", "1e4e", "2", "lots");  // maxchild that is no number: read as 0
  g_free(umockdev_testbed_add_device(testbed(), "usb", "2-3:1.0", nullptr, "bInterfaceClass", "0e",
                                     nullptr, "DEVTYPE", "usb_interface", nullptr));
  g_free(root);

  const auto listed = backend.ListUsbDevices();
  ASSERT_TRUE(listed);
  std::vector<std::string> names;
  for (const auto& device : *listed) names.push_back(device.name);
  // The listing order is not part of the expectation. After sorting, "2-3" precedes "usb2" because
  // '2' sorts before 'u'.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"2-3", "usb2"}));
  const auto found = std::find_if(listed->begin(), listed->end(),
                                  [](const auto& device) { return device.name == "2-3"; });
  ASSERT_NE(found, listed->end());
  EXPECT_EQ(found->maxchild, 0u);
  EXPECT_EQ(found->speed, "5000");
  // 2-3 is the one listed device with the wanted IDs, so the verdict comes from its speed of 5000;
  // the unreadable 2-1 and 2-2 do not spoil it.
  EXPECT_EQ(usbport::CheckUsbPort(backend, kVid, kPid), usbport::UsbPortStatus::kSuperSpeed);
}

TEST(SysfsNumbers, DigitsOnlyWithOneTrailingLineFeed) {
  uint32_t value = 7;
  EXPECT_TRUE(platform::ParseSysfsHex("1e4E\n", 0xFFFF, value));
  EXPECT_EQ(value, 0x1E4Eu);
  EXPECT_TRUE(platform::ParseSysfsDecimal("31", 255, value));
  EXPECT_EQ(value, 31u);
  // Set back to 7 so that the last check can prove that none of the refused texts wrote to it.
  value = 7;
  // "256" is one above the limit of 255, "\n" has no digit before the line feed, and "12\n\n" has
  // one line feed too many.
  for (const char* bad : {"", "\n", "12x", " 12", "12\n\n", "-1", "256"}) {
    EXPECT_FALSE(platform::ParseSysfsDecimal(bad, 255, value)) << bad;
  }
  // 0x10000 is the first value above the limit 0xFFFF. The null pointer on the next line must be
  // refused as well, as libudev returns null for an attribute that does not exist.
  EXPECT_FALSE(platform::ParseSysfsHex("10000", 0xFFFF, value));
  EXPECT_FALSE(platform::ParseSysfsHex(nullptr, 0xFFFF, value));
  EXPECT_EQ(value, 7u) << "a refused text leaves the value";
}

}  // namespace
