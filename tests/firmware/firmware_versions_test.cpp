/*
 * Checks how version texts are compared, read from images and read from MCU registers, and when an
 * update is offered or a downgrade warned about. The comparison is by character, not by number,
 * and the offer and warning rules build on it with special cases for blank or erased versions.
 * Image readers work on fixed offsets and return an empty text when the image is too short. The
 * MCU tests use a register table that records each read, so both the result and the order of reads
 * can be checked.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "devsim/synthetic_images.h"
#include "firmware/device_versions.h"
#include "firmware/versions.h"

namespace {

// `less` is the expected answer for a < b; the test expects the opposite from VersionAtLeast, so
// equal texts need less = false.
struct OrderCase {
  std::string a;
  std::string b;
  bool less;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the two texts when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << '"' << c.a << "\" < \"" << c.b << '"';
}

class VersionOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrderTest, OrdinalComparison) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(firmware::VersionLess(c.a, c.b), c.less);
  EXPECT_EQ(firmware::VersionAtLeast(c.a, c.b), !c.less);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionOrderTest,
    ::testing::Values(OrderCase{"10.00", "9.00", true},  // no numeric parsing
                      OrderCase{"9.00", "10.00", false}, OrderCase{"01.05", "01.06", true},
                      OrderCase{"01.06", "01.06", false},  // equal is at least
                      OrderCase{"1.0", "1.0.1", true},     // a prefix is less
                      OrderCase{"", "1.0", true}, OrderCase{"ff.ff", "01.05", false},
                      OrderCase{"A", "a", true},
                      OrderCase{"\xE9", "z", false}));  // 8-bit text is unsigned

struct OfferCase {
  std::string usb_file, usb_device, mcu_file, mcu_version;
  bool usb, mcu;
};

class OfferTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferTest, OfferRules) {
  const OfferCase& c = GetParam();
  EXPECT_EQ(firmware::UsbUpdateOffered(c.usb_file, c.usb_device), c.usb);
  EXPECT_EQ(firmware::McuUpdateOffered(c.mcu_file, c.mcu_version), c.mcu);
  EXPECT_EQ(firmware::UpdateOffered(c.usb_file, c.usb_device, c.mcu_file, c.mcu_version),
            c.usb || c.mcu);
}

// The comparison by character shows in the last two rows: "9.00" is offered over "10.00" because
// '9' is above '1', and "10.00" is not offered over "9.00". An empty MCU version on the device, as
// in the last row, accepts any image that has a version.
INSTANTIATE_TEST_SUITE_P(
    Versions, OfferTest,
    ::testing::Values(OfferCase{"1.0.2.5", "1.0.2.5", "", "01.05", true,
                                false},  // equal is offered
                      OfferCase{"1.0.2.4", "1.0.2.5", "01.05", "01.06", false, false},
                      OfferCase{"", "", "", "", false, false},              // no file versions
                      OfferCase{"", "1.0", "00.01", "ff.ff", false, true},  // blank MCU takes any
                      OfferCase{"9.00", "10.00", "01.07", "01.06", true, true},
                      OfferCase{"10.00", "9.00", "01.06", "", false, true}));

TEST(VersionTest, DowngradeWarning) {
  EXPECT_TRUE(firmware::McuDowngradeWarned("01.05", "01.06"));
  EXPECT_FALSE(firmware::McuDowngradeWarned("01.06", "01.06"));
  EXPECT_FALSE(firmware::McuDowngradeWarned("", "01.06")) << "no file version, no warning";
  // By character "01.05" is below "ff.ff" and would warn, so the erased version has to be handled
  // before the comparison.
  EXPECT_FALSE(firmware::McuDowngradeWarned("01.05", "ff.ff")) << "no application is older";
  // '1' is below '9', so the file counts as the older one here.
  EXPECT_TRUE(firmware::UsbDowngradeWarned("10.00", "9.00"));
  EXPECT_FALSE(firmware::UsbDowngradeWarned("", "9.00"));
}

// What the device's USB version field may hold after a failure: a field that is blank,
// erased (0xFF) or holds control characters is no version, and every image is newer than it,
// so the update that failed is offered again and asks no downgrade question.
struct DeviceVersionCase {
  std::string device;
  bool is_version;
};

class DeviceVersionTest : public ::testing::TestWithParam<DeviceVersionCase> {};

TEST_P(DeviceVersionTest, ANonVersionIsOlderThanEveryImage) {
  const DeviceVersionCase& c = GetParam();
  EXPECT_EQ(firmware::IsUsbDeviceVersion(c.device), c.is_version);
  // An image older than any real version: offered exactly when the device holds no version.
  EXPECT_EQ(firmware::UsbUpdateOffered("0.0.0.1", c.device), !c.is_version);
  // For this image the offer and the warning exclude each other: a real device version gives the
  // warning, and a field without a version gives the offer.
  EXPECT_EQ(firmware::UsbDowngradeWarned("0.0.0.1", c.device), c.is_version);
  EXPECT_FALSE(firmware::UsbUpdateOffered("", c.device)) << "an image without a version never is";
}

// Bytes above 0x7F are not rejected as such: 0xE9 passes, while 0xFF makes the field no version
// even after readable characters.
INSTANTIATE_TEST_SUITE_P(
    Fields, DeviceVersionTest,
    ::testing::Values(DeviceVersionCase{"1.0.3.0", true}, DeviceVersionCase{"V2 build\xE9", true},
                      DeviceVersionCase{"", false},
                      DeviceVersionCase{std::string(16, '\xFF'), false},  // erased
                      DeviceVersionCase{"1.0\xFF\xFF", false},            // half-written
                      DeviceVersionCase{"1.0\n3", false}, DeviceVersionCase{"\x7F", false}));

TEST(ImageVersionTest, UsbVersionFieldEndsAtZeroOrAfterSixteenBytes) {
  // 0x4F0000 + 16 is the smallest size that holds the whole field. With no byte after it, the
  // full-length text must end by count, not at a zero.
  std::vector<uint8_t> image(0x4F0010, 0xFF);
  const std::string full = "ABCDEFGHIJKLMNOP";
  std::copy(full.begin(), full.end(), image.begin() + 0x4F0000);
  EXPECT_EQ(firmware::UsbImageVersion(image), full);
  // Only the byte at offset 5 changes, so the text stops after "ABCDE" although the remaining
  // letters are still there.
  image[0x4F0000 + 5] = 0;
  EXPECT_EQ(firmware::UsbImageVersion(image), "ABCDE");
  image[0x4F0000] = 0;
  EXPECT_EQ(firmware::UsbImageVersion(image), "");
}

TEST(ImageVersionTest, ShortImagesHaveNoVersion) {
  // One byte less than the field needs, which must give no version rather than a text of fifteen
  // letters.
  std::vector<uint8_t> usb(0x4F000F, 'A');
  EXPECT_EQ(firmware::UsbImageVersion(usb), "");
  EXPECT_EQ(firmware::UsbImageVersion({}), "");
  // The last index is 0x800, so only the low version byte exists. Adding 0x22 at 0x801 completes
  // the pair, and it is printed first: "22.11".
  std::vector<uint8_t> mcu(0x801, 0x11);
  EXPECT_EQ(firmware::McuImageVersion(mcu), "");
  mcu.push_back(0x22);
  EXPECT_EQ(firmware::McuImageVersion(mcu), "22.11");
  // The header fields end just before 0x180014, so this image is one byte too short and no header
  // is returned.
  EXPECT_FALSE(firmware::ReadImageHeader(std::vector<uint8_t>(0x180013, 0)));
}

TEST(ImageVersionTest, McuVersionIsTwoLowerCaseHexDigitsHighByteFirst) {
  std::vector<uint8_t> mcu(0x1000, 0);
  // 0x800 holds the second half of the text and 0x801 the first, so the pair is stored low byte
  // first but shown high byte first.
  mcu[0x800] = 0x9A;
  mcu[0x801] = 0x80;
  EXPECT_EQ(firmware::McuImageVersion(mcu), "80.9a");
  mcu[0x800] = 0x05;
  mcu[0x801] = 0x01;
  EXPECT_EQ(firmware::McuImageVersion(mcu), "01.05");
}

TEST(ImageVersionTest, SyntheticImagesCarryTheirFields) {
  devsim::SyntheticFlashOptions options;
  options.version = "2.1.0.9";
  const auto image = devsim::MakeSyntheticFlashImage(options);
  ASSERT_EQ(image.size(), 0x800000u);
  EXPECT_EQ(image, devsim::MakeSyntheticFlashImage(options)) << "deterministic";
  EXPECT_EQ(firmware::UsbImageVersion(image), "2.1.0.9");
  const auto header = firmware::ReadImageHeader(image);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->header_len, 0x12000u);
  EXPECT_EQ(header->boot_size, 0x800u);
  // Both header lengths are stored high byte first: 00 01 20 00 is 0x12000 and 00 00 08 00 is
  // 0x800.
  EXPECT_EQ((std::vector<uint8_t>(image.begin() + 0x18000C, image.begin() + 0x180014)),
            (std::vector<uint8_t>{0x00, 0x01, 0x20, 0x00, 0x00, 0x00, 0x08, 0x00}));
  // This is a USB string descriptor: total length, type 3, then UTF-16 characters with the low
  // byte first. A length of 26 leaves 24 bytes, which is twelve characters.
  EXPECT_EQ((std::vector<uint8_t>(image.begin() + 0x520180, image.begin() + 0x520186)),
            (std::vector<uint8_t>{26, 3, 'H', 0, 'D', 0}));
  EXPECT_EQ(image[0x70000], 1) << "firmware flag set";

  devsim::SyntheticMcuOptions mcu_options;
  mcu_options.major = 0x02;
  mcu_options.minor = 0x0B;
  EXPECT_EQ(firmware::McuImageVersion(devsim::MakeSyntheticMcuImage(mcu_options)), "02.0b");
}

// MCU registers from a table; reads of registers in `failing` fail.
class TableRegisters final : public firmware::McuRegisters {
 public:
  // The register is logged before the failure check, so a refused read still shows up in `reads`.
  // A register missing from the table reads as 0.
  bool Read(uint8_t reg, uint8_t& value) override {
    reads.push_back(reg);
    if (failing.count(reg) != 0) return false;
    value = values[reg];
    return true;
  }
  std::map<uint8_t, uint8_t> values;
  std::set<uint8_t> failing;
  std::vector<uint8_t> reads;
};

class McuReadingTest : public ::testing::Test {
 protected:
  McuReadingTest() {
    registers.values = {{firmware::MCU_REG_VERSION_1, 0x01},
                        {firmware::MCU_REG_VERSION_2, 0x06},
                        {firmware::MCU_REG_BOOT_VERSION, 0x03}};
  }
  TableRegisters registers;
};

TEST_F(McuReadingTest, BootLoaderVersionGoesFirstInTheDisplayOnly) {
  const auto reading = firmware::ReadMcuFirmwareVersion(registers, true);
  EXPECT_EQ(reading.mcu_version, "01.06");
  EXPECT_EQ(reading.display, "03.01.06");
  // The two version registers come before the boot loader version.
  EXPECT_EQ(registers.reads, (std::vector<uint8_t>{0xA0, 0xA1, 0xFD}));
}

TEST_F(McuReadingTest, WithoutBootLoaderVersionTheDisplayIsTheVersion) {
  registers.values[firmware::MCU_REG_VERSION_1] = 0xFF;
  registers.values[firmware::MCU_REG_VERSION_2] = 0xFF;
  const auto reading = firmware::ReadMcuFirmwareVersion(registers, false);
  EXPECT_EQ(reading.mcu_version, "ff.ff");
  EXPECT_EQ(reading.display, "ff.ff");
  // Without the request for the boot loader version its register is not even read.
  EXPECT_EQ(registers.reads.size(), 2u);
}

TEST_F(McuReadingTest, AFailedVersionRegisterChangesNothing) {
  // The log is cleared for each register so that back() belongs to this round; a failure of the
  // first register must leave the second unread.
  for (uint8_t reg : {firmware::MCU_REG_VERSION_1, firmware::MCU_REG_VERSION_2}) {
    registers.failing = {reg};
    registers.reads.clear();
    const auto reading = firmware::ReadMcuFirmwareVersion(registers, true);
    // Printed as int because a uint8_t would go to the stream as a character.
    EXPECT_FALSE(reading.mcu_version) << int{reg};
    EXPECT_FALSE(reading.display) << int{reg};
    EXPECT_EQ(registers.reads.back(), reg) << "stops at the failed read";
  }
}

TEST_F(McuReadingTest, AFailedBootLoaderVersionKeepsTheDisplay) {
  registers.failing = {firmware::MCU_REG_BOOT_VERSION};
  const auto reading = firmware::ReadMcuFirmwareVersion(registers, true);
  EXPECT_EQ(reading.mcu_version, "01.06");
  // An unset display is different from an empty text: it gives the caller nothing to show, while
  // the version itself is still usable for the update rules.
  EXPECT_FALSE(reading.display);
}

}  // namespace
