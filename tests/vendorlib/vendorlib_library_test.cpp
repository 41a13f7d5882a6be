// The library's start and request rules over the HID chips and the property-set devices.
#include <gtest/gtest.h>

#include "devsim/property_set_device.h"
#include "tests/support/vendorlib_fixture.h"
#include "vendorlib/hid_transport.h"
#include "vendorlib/property_transport.h"

namespace {

using testing_support::Head;
using testing_support::LibraryHarness;
using testing_support::SentFeatureReports;
using Bytes = std::vector<uint8_t>;
using vendorlib::kEFail;
using vendorlib::kSOk;

// A feature-only vendor descriptor with the given (report id, count) reports.
std::vector<uint8_t> FeatureDescriptor(std::vector<std::pair<uint8_t, uint8_t>> reports) {
  std::vector<uint8_t> d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};
  uint8_t usage = 2;
  // Each pair adds one block of items with its own usage number, counting up from 2 because the
  // opening bytes already use 1.
  for (auto [id, count] : reports) {
    const uint8_t items[] = {0x85, id,   0x09, usage++, 0x15,  0x00, 0x26, 0xFF,
                             0x00, 0x75, 0x08, 0x95,    count, 0xB1, 0x02};
    d.insert(d.end(), std::begin(items), std::end(items));
  }
  // Has to come after the last report, as it closes the collection begun by the opening bytes.
  d.push_back(0xC0);
  return d;
}

TEST(HidStart, KeepsOnlyInterfacesWithTheVendorFeatureReportsWhateverTheirIds) {
  LibraryHarness h;
  h.hid->AddDevice("sim:keyboard",
                   std::make_shared<devsim::PassiveHidDevice>(
                       platform::HidAttributes{0x046D, 0xC31C, 1}, devsim::KeyboardDescriptor()));
  // Has the three reports of a chip and one more, and is still refused: extra feature reports rule
  // an interface out just as missing ones do.
  h.hid->AddDevice("sim:four-items",
                   std::make_shared<devsim::PassiveHidDevice>(
                       platform::HidAttributes{1, 2, 3},
                       FeatureDescriptor({{0x87, 4}, {0x93, 40}, {0x97, 40}, {0x98, 1}})));
  // Lacks the 40-byte report 0x93 that carries the data.
  h.hid->AddDevice("sim:no-data", std::make_shared<devsim::PassiveHidDevice>(
                                      platform::HidAttributes{1, 2, 3},
                                      FeatureDescriptor({{0x87, 4}, {0x97, 40}})));
  devsim::VendorHidChipConfig odd_ids = devsim::NewerGenerationHidChip();
  // The vendor and product ids are changed to arbitrary ones, yet this chip is expected among the
  // opened paths. The choice rests on the reports alone.
  odd_ids.attributes = {0x1234, 0x5678, 1};
  h.AddHidChip("sim:chip-a", std::make_shared<devsim::VendorHidChip>(odd_ids));
  h.AddHidChip("sim:chip-b",
               std::make_shared<devsim::VendorHidChip>(devsim::FirstGenerationHidChip()));

  // The argument picks the kind of device to look for: 2 is HID here, and the tests further down
  // use 3 and 4 for the property-set kinds. The result is 1 when a device was taken and 0
  // otherwise.
  ASSERT_EQ(h.library->vhlib_Init_Ex(2), 1);
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kHid);
  EXPECT_EQ(h.library->Count(), 2u);
  EXPECT_EQ(h.library->HidOpenPaths(), (std::vector<std::string>{"sim:chip-a", "sim:chip-b"}));
  EXPECT_EQ(h.library->Row(0)->new_generation, 1);
  EXPECT_EQ(h.library->Row(1)->new_generation, 0);
  EXPECT_TRUE(h.sink->Contains("vhlib_Init_Ex Is HID Device"));

  h.library->vhlib_Uninit();
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kNone);
  EXPECT_EQ(h.library->Count(), 0u);
  EXPECT_TRUE(h.library->HidOpenPaths().empty());
  // The row can still be looked up after the library is shut down. It has only lost its control,
  // which is why the register read below fails instead of reaching a closed device.
  EXPECT_FALSE(h.library->Row(0)->has_control);
  uint32_t value = 0;
  EXPECT_EQ(h.library->vhlib_RegRead(0, 1, value), kEFail);
}

TEST(HidStart, FindsNothingWithoutAChip) {
  LibraryHarness h;
  EXPECT_EQ(h.library->vhlib_Init_Ex(2), 0);
  EXPECT_TRUE(h.sink->Contains("No found HID Device."));
  // Neither 0 nor 5 starts anything; both end in the same result as a search that finds no device.
  EXPECT_EQ(h.library->vhlib_Init_Ex(0), 0);
  EXPECT_EQ(h.library->vhlib_Init_Ex(5), 0);
}

TEST(HidStart, StopsAtTwentyFourInterfaces) {
  LibraryHarness h;
  // Six more than the library takes. The surplus is left out without failing the start, and the
  // first 24 are kept in the order they were added, so the last path is number 23.
  for (int i = 0; i < 30; ++i) {
    h.AddHidChip("sim:chip" + std::to_string(i), std::make_shared<devsim::VendorHidChip>());
  }
  ASSERT_EQ(h.library->vhlib_Init_Ex(2), 1);
  EXPECT_EQ(h.library->Count(), 24u);
  EXPECT_EQ(h.library->HidOpenPaths().back(), "sim:chip23");
}

// One HID chip started through the library.
class HidLibrary : public ::testing::Test {
 protected:
  // Call this first in each test, since the members are empty until then. A failed ASSERT in here
  // returns only from Start, not from the test that called it.
  void Start(devsim::VendorHidChipConfig config) {
    chip = std::make_shared<devsim::VendorHidChip>(config);
    trace = h.AddHidChip("sim:chip", chip);
    eeprom = std::make_shared<devsim::SimI2cMemory>(2);
    chip->Bus().Attach(0xA0, eeprom);
    ASSERT_EQ(h.library->vhlib_Init_Ex(2), 1);
    // Drops the traffic of the start itself, so that the tests can count reports from index 0 and
    // can expect an empty trace.
    trace->Clear();
  }

  LibraryHarness h;
  std::shared_ptr<devsim::VendorHidChip> chip;
  std::shared_ptr<devsim::TracedHidDevice> trace;
  std::shared_ptr<devsim::SimI2cMemory> eeprom;
};

TEST_F(HidLibrary, RegisterRequestsReachTheChipAndFillTheValue) {
  Start(devsim::FirstGenerationHidChip());
  ASSERT_EQ(h.library->vhlib_RegWrite(0x0123, 2, 0xBEEF), kSOk);
  uint32_t value = 0;
  ASSERT_EQ(h.library->vhlib_RegRead(0x0123, 2, value), kSOk);
  EXPECT_EQ(value & 0xFFFF, 0xBEEFu);
  // A request that names no row goes to the selected one, which is row 0 after a start.
  EXPECT_EQ(h.library->Selected(), 0u);
}

TEST_F(HidLibrary, RowsOutsideTheTableOrWithoutControlFailWithoutTraffic) {
  Start(devsim::FirstGenerationHidChip());
  // An arbitrary mark: it must still be 7 at the end, because a failed read leaves the caller's
  // value alone.
  uint32_t value = 7;
  // The table has rows 0 to 23, so 24 is the first index outside it. Row 1, two lines below, is
  // inside the table but has no control, as only one chip was started.
  EXPECT_EQ(h.library->vhlib_RegRead_Index(24, 0, 1, value), kEFail);
  EXPECT_EQ(h.library->vhlib_RegRead_Index(0xFFFFFFFF, 0, 1, value), kEFail);
  EXPECT_EQ(h.library->vhlib_RegRead_Index(1, 0, 1, value), kEFail);
  EXPECT_EQ(h.library->vhlib_RegWrite_Index(0, 0, 0, 1), kEFail);  // length 0
  EXPECT_EQ(h.library->vhlib_RegWrite_Index(0, 0, 5, 1), kEFail);  // longer than the value
  Bytes too_long(65, 0);
  Bytes sub = {0x00};
  EXPECT_EQ(h.library->vhlib_I2CRead(0x90, sub, too_long), kEFail);
  vendorlib::CustomCommand command;
  EXPECT_EQ(h.library->vhlib_Custom_CMD_Read(0, command), kEFail);  // HID has no custom commands
  EXPECT_EQ(value, 7u);
  EXPECT_FALSE(h.library->Row(24).has_value());
  // Looks for sent feature reports only; exchanges of another kind would not fail this check.
  for (const devsim::Exchange& e : trace->Exchanges())
    EXPECT_NE(e.kind, devsim::ExchangeKind::kSetFeature);
}

TEST_F(HidLibrary, SlaveA0OnAFirstGenerationChipClearsBit2OfRegister6AndSwapsTheSubaddress) {
  Start(devsim::FirstGenerationHidChip());
  // All bits are set beforehand so that the result shows exactly which one was cleared: 0xFF
  // without bit 2 is 0xFB.
  chip->SetRegister(6, 0xFF);
  eeprom->Set(0x12, 0x66);
  Bytes subaddress = {0x12, 0x00};  // the caller's order; the chip wants it swapped
  Bytes data(1, 0);
  ASSERT_EQ(h.library->vhlib_I2CRead(0xA0, subaddress, data), kSOk);
  EXPECT_EQ(chip->Register(6), 0xFB);
  // The swap is done in the caller's own buffer. A caller that repeats the read must put the bytes
  // back first, or the second call swaps them again.
  EXPECT_EQ(subaddress, (Bytes{0x00, 0x12}));
  EXPECT_EQ(data[0], 0x66);
}

TEST_F(HidLibrary, SlaveA0OnANewerChipIsLeftAloneAndTheModeTableIsNotAsked) {
  Start(devsim::NewerGenerationHidChip());
  chip->SetRegister(6, 0xFF);
  // On a first-generation chip this flag would change the clock bits of register 6. Here the
  // register has to stay 0xFF, which rules out both the clock selection and the clearing of bit 2.
  h.library->vhlib_SetI2CMode(0xA0, 0x04);
  Bytes subaddress = {0x12, 0x34};
  Bytes data(1, 0);
  ASSERT_EQ(h.library->vhlib_I2CRead(0xA0, subaddress, data), kSOk);
  EXPECT_EQ(chip->Register(6), 0xFF);
  EXPECT_EQ(subaddress, (Bytes{0x12, 0x34}));
  const auto sent = SentFeatureReports(*trace);
  ASSERT_FALSE(sent.empty());
  // The last report is the extended read itself, with the two sub-address bytes in the caller's
  // order at its end.
  EXPECT_EQ(Head(sent.back().payload, 7), (Bytes{0x0C, 0x00, 0xA0, 0x00, 0x02, 0x12, 0x34}));
}

struct ClockCase {
  const char* name;
  uint8_t mode_flags;
  // The value after one write when the register held 0xF0 before, so the low bits show what the
  // clock selection added.
  uint8_t register6_after;
};

class HidClockSelection : public HidLibrary, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(HidClockSelection, TheModeTableSetsTheClockBitsOfAFirstGenerationChip) {
  Start(devsim::FirstGenerationHidChip());
  chip->SetRegister(6, 0xF0);
  // Only stores the flags for this slave. The register changes when the next transfer to the same
  // slave looks them up, so the mode must be set before the write.
  h.library->vhlib_SetI2CMode(0x90, GetParam().mode_flags);
  const Bytes data = {0x01};
  Bytes subaddress = {0x00};
  ASSERT_EQ(h.library->vhlib_I2CWrite(0x90, subaddress, data), kSOk);
  EXPECT_EQ(chip->Register(6), GetParam().register6_after);
}

// Flag 0x04 sets bit 1 and flag 0x20 sets bit 0. With both flags the result is 0xF2 and not 0xF3,
// so 0x04 wins. The upper half of the register is kept in each case.
INSTANTIATE_TEST_SUITE_P(ModeFlags, HidClockSelection,
                         ::testing::Values(ClockCase{"none", 0x00, 0xF0},
                                           ClockCase{"bit2", 0x04, 0xF2},
                                           ClockCase{"bit5", 0x20, 0xF1},
                                           ClockCase{"both", 0x24, 0xF2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(HidLibrary, TheModeFlagsCarryTheEndConditionToALegacyWrite) {
  Start(devsim::FirstGenerationHidChip());
  h.library->vhlib_SetI2CMode(0x90, 0x10);
  Bytes subaddress = {0x44};
  // The write has no data on purpose. With data, the legacy form sends an end condition of 1
  // whatever the flags say, and the last check would prove nothing.
  ASSERT_EQ(h.library->vhlib_I2CWrite(0x90, subaddress, {}), kSOk);
  const auto sent = SentFeatureReports(*trace);
  // The generation probe of the clock selection, the extended attempt (refused), the legacy
  // command, then its data report.
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(Head(sent[1].payload, 4), (Bytes{0x0D, 0x00, 0x90, 0x01}));
  EXPECT_EQ(sent[2].payload, (Bytes{0x03, 0x00, 0x00, 0x00}));
  // Slave, a count of 1 for the lone sub-address byte, the end condition taken from mode flag
  // 0x10, then the sub-address.
  EXPECT_EQ(Head(sent[3].payload, 4), (Bytes{0x90, 0x01, 0x01, 0x44}));
}

TEST_F(HidLibrary, ARequestWaitsForTheLockAndFailsWithoutTouchingTheDevice) {
  Start(devsim::FirstGenerationHidChip());
  // A second lock on the same directory stands in for another user of the library. It has its own
  // clock, so the waiting time measured on the harness clock belongs to the request alone.
  vendorlib::LibraryLock other(h.lock_dir.path(), std::make_shared<platform::VirtualClock>());
  vendorlib::LibraryLock::Hold held = other.Acquire(0);
  ASSERT_TRUE(held);
  const uint64_t before = h.clock->NowMs();
  uint32_t value = 0;
  EXPECT_EQ(h.library->vhlib_RegRead(0, 1, value), kEFail);
  // The request must use up its whole waiting time before it gives up. The time passes on the
  // harness clock.
  EXPECT_GE(h.clock->NowMs() - before, vendorlib::kLockWaitMs);
  EXPECT_TRUE(trace->Exchanges().empty());
  // The same request succeeds once the lock is free, so the earlier failure left nothing behind
  // that blocks later requests.
  held.Release();
  EXPECT_EQ(h.library->vhlib_RegRead(0, 1, value), kSOk);
}

// ---- Property-set kinds ----

class PropertySetLibrary : public ::testing::Test {
 protected:
  std::shared_ptr<devsim::PropertySetDevice> Add(devsim::PropertySetKind kind,
                                                 platform::VideoCategory category,
                                                 uint8_t chip_register = 0xA5) {
    auto device =
        std::make_shared<devsim::PropertySetDevice>(devsim::PropertySetConfig{kind, chip_register});
    // The running number goes into both the name and the path, which keeps several devices in one
    // test apart.
    const std::string n = std::to_string(++added_);
    h.video->Add(category, "Capture " + n, "\\\\?\\usb#vid_1b80&pid_e31d#" + n, device);
    return device;
  }

  static uint32_t Le32(const std::vector<uint8_t>& block, size_t at) {
    // Each byte is widened before the shift, because a byte of 0x80 or more moved up by 24 would
    // not fit a signed int. The bytes 01 10 00 00 give 0x1001. The block must hold four bytes from
    // the given position.
    return static_cast<uint32_t>(block[at]) | static_cast<uint32_t>(block[at + 1]) << 8 |
           static_cast<uint32_t>(block[at + 2]) << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
  }

  LibraryHarness h;
  int added_ = 0;
};

TEST_F(PropertySetLibrary, VendorVideoWidthCodesAndTheLostHighAddressByte) {
  auto device = Add(devsim::PropertySetKind::kVendorVideo, platform::VideoCategory::kVideoInput);
  ASSERT_EQ(h.library->vhlib_Init_Ex(3), 1);
  EXPECT_TRUE(h.sink->Contains("Found SYS Device"));
  struct Case {
    uint16_t address;
    uint8_t length;
    uint32_t select;
  };
  // The selector is the low address byte shifted up by 8 plus a width code. Lengths 1, 2 and 4 are
  // their own code, while 3 is sent as 1. Address 0x1234 keeps only 0x34, which gives 0x3401.
  for (const Case& c : {Case{0x0010, 1, 0x1001}, Case{0x0010, 2, 0x1002}, Case{0x0010, 3, 0x1001},
                        Case{0x0010, 4, 0x1004}, Case{0x1234, 1, 0x3401}}) {
    device->ClearCalls();
    uint32_t value = 0;
    ASSERT_EQ(h.library->vhlib_RegRead(c.address, c.length, value), kSOk);
    const auto calls = device->Calls();
    // A read takes two steps: the first call stores address and width, the second fetches the
    // value. Their order matters, since the second call relies on what the first one selected.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].id, vendorlib::kPropRegisterAddress);
    EXPECT_EQ(calls[0].flags, 2u);
    EXPECT_EQ(calls[0].block.size(), vendorlib::kShortBlockSize);
    EXPECT_EQ(Le32(calls[0].block, 24), c.select) << c.address << " " << int{c.length};
    EXPECT_EQ(calls[1].id, vendorlib::kPropRegisterValue);
  }
}

TEST_F(PropertySetLibrary, VendorVideoI2CThroughTheLongBlock) {
  auto device = Add(devsim::PropertySetKind::kVendorVideo, platform::VideoCategory::kVideoInput);
  ASSERT_EQ(h.library->vhlib_Init_Ex(3), 1);
  Bytes subaddress = {0x20};
  ASSERT_EQ(h.library->vhlib_I2CWrite(0x90, subaddress, Bytes{0x5A, 0x6B}), kSOk);
  // The second data byte lands one address after the sub-address, so a single write fills 0x20 and
  // 0x21.
  EXPECT_EQ(device->Memory().At(0x21), 0x6B);
  Bytes data(2, 0);
  ASSERT_EQ(h.library->vhlib_I2CRead(0x90, subaddress, data), kSOk);
  EXPECT_EQ(data, (Bytes{0x5A, 0x6B}));
  // The sub-address and the data share the block: 5 + 64 = 69 bytes are too many for it, and the
  // write is refused.
  Bytes big(64, 0);
  Bytes long_subaddress(5, 0);
  EXPECT_EQ(h.library->vhlib_I2CWrite(0x90, long_subaddress, big), kEFail);  // 69 bytes
}

// The 16-bit form needs two things at once: a chip register of at least 0xA0 and an address above
// 0xFF. The cases break one condition at a time, with 0x9F just below the limit.
struct BdaCase {
  const char* name;
  uint8_t chip_register;
  uint16_t address;
  bool sixteen_bit;
};

class BdaFormChoice : public PropertySetLibrary, public ::testing::WithParamInterface<BdaCase> {};

TEST_P(BdaFormChoice, Register0x0AAndTheAddressChooseTheForm) {
  const BdaCase& c = GetParam();
  auto device = Add(devsim::PropertySetKind::kBdaVendor, platform::VideoCategory::kBdaReceiver,
                    c.chip_register);
  device->SetRegister(c.address, 0x42);
  ASSERT_EQ(h.library->vhlib_Init_Ex(4), 1);
  // The start may have called the device already, and the checks below count from the first call
  // of the read.
  device->ClearCalls();
  uint32_t value = 0;
  ASSERT_EQ(h.library->vhlib_RegRead(c.address, 1, value), kSOk);
  const auto calls = device->Calls();
  ASSERT_GE(calls.size(), 2u);
  // First the 8-bit read of register 0x0A: I2C on the pseudo-slave 0xFF.
  EXPECT_EQ(calls[0].id, vendorlib::kPropBdaI2C);
  EXPECT_EQ(calls[0].block[24], 0xFF);
  EXPECT_EQ(calls[0].block[36], 0x0A);
  if (c.sixteen_bit) {
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].id, vendorlib::kPropRegisterAddress);
    // The whole address goes into the selector here: 0x0120 with length 1 gives 0x012001. The
    // vendor video form above would lose the high byte.
    EXPECT_EQ(Le32(calls[1].block, 24), static_cast<uint32_t>(c.address) << 8 | 1);
    EXPECT_EQ(calls[2].id, vendorlib::kPropRegisterValue);
  } else {
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].id, vendorlib::kPropBdaI2C);
    // The 8-bit form has room for one address byte, so 0x0120 goes out as 0x20.
    EXPECT_EQ(calls[1].block[36], c.address & 0xFF);
  }
  // The value is compared only where the full address reaches the chip. On the old chip 0x0120 is
  // cut to 0x20, and 0x42 was stored at 0x0120.
  if (c.sixteen_bit || c.address < 256) {
    EXPECT_EQ(value & 0xFF, 0x42u);
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, BdaFormChoice,
                         ::testing::Values(BdaCase{"new_chip_high_address", 0xA0, 0x0120, true},
                                           BdaCase{"old_chip_high_address", 0x9F, 0x0120, false},
                                           BdaCase{"new_chip_low_address", 0xA0, 0x0020, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PropertySetLibrary, BdaFallsBackToTheVideoCategoryAndWritesBothForms) {
  auto device =
      Add(devsim::PropertySetKind::kBdaVendor, platform::VideoCategory::kVideoInput, 0xA0);
  // The device is registered only as a video input, so the start succeeds only if the search goes
  // on there after finding no BDA receiver.
  ASSERT_EQ(h.library->vhlib_Init_Ex(4), 1);
  EXPECT_TRUE(h.sink->Contains("vhlib_Init_Ex Is BDA Vendor Device"));
  // The chip reports 0xA0, so the address alone decides: 0x0030 is written in the 8-bit form and
  // 0x0130 below in the 16-bit form. Both store the low byte first, here 0x34 at 0x0030 and 0x12
  // at 0x0031.
  ASSERT_EQ(h.library->vhlib_RegWrite(0x0030, 2, 0x1234), kSOk);
  EXPECT_EQ(device->Register(0x0030), 0x34);
  EXPECT_EQ(device->Register(0x0031), 0x12);
  ASSERT_EQ(h.library->vhlib_RegWrite(0x0130, 2, 0x5678), kSOk);
  EXPECT_EQ(device->Register(0x0130), 0x78);
  EXPECT_EQ(device->Register(0x0131), 0x56);
}

TEST_F(PropertySetLibrary, FiltersThatDoNotAnswerAreNotTaken) {
  auto silent = Add(devsim::PropertySetKind::kVendorVideo, platform::VideoCategory::kVideoInput);
  silent->SetAnswering(false);
  Add(devsim::PropertySetKind::kBdaVendor, platform::VideoCategory::kVideoInput);  // the other set
  // Being listed in the right category is not enough. One filter does not answer at all and the
  // other knows only the BDA set, so the start returns 0 and no kind is set.
  EXPECT_EQ(h.library->vhlib_Init_Ex(3), 0);
  EXPECT_EQ(h.library->Kind(), vendorlib::DeviceKind::kNone);
}

}  // namespace
