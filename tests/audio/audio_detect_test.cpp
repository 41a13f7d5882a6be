// Telling the seven variants apart: the library start, the chip generation, the module on the
// USB bus, the product code with its retry, the extension-unit fall-back and the HID identities.
#include "audio/audio_detect.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "audio/audio_channels.h"
#include "tests/support/audio_fixture.h"

namespace {

using audio::AudioDeviceType;
using testing_support::AudioHarness;
using testing_support::BridgeAt;
using testing_support::kMakerIdentity;
using testing_support::kProductIdentity;

// Which step of the mixer's search found the device.
enum class FoundBy { kNothing, kDetect, kMakerIds, kProductIds };

// Tries the three ways in a fixed order and stops at the first that works, so the result names the
// earliest step that found the device. The HID identities are tried only after TAVRO_Audio_Detect
// has returned false, the maker's pair before the product's.
FoundBy Search(audio::AudioContext& context) {
  if (audio::TAVRO_Audio_Detect(context)) return FoundBy::kDetect;
  if (audio::TAVRO_Audio_Open_Hid(context, kMakerIdentity.vendor_id, kMakerIdentity.product_id))
    return FoundBy::kMakerIds;
  if (audio::TAVRO_Audio_Open_Hid(context, kProductIdentity.vendor_id, kProductIdentity.product_id))
    return FoundBy::kProductIds;
  return FoundBy::kNothing;
}

struct DetectCase {
  std::string name;
  int variant;
  devsim::SimAudioMachineOptions options;
  FoundBy found_by;
  AudioDeviceType type;
  int32_t product_kind;
  const char* trace;  // a trace line the detection writes; null: none checked
};

// Replaces the whole product-code map. The key is the command the code is read with (10 or 26 in
// these tests), the value is the code the simulated chip answers; a row that cares about both
// commands has to list both.
devsim::SimAudioMachineOptions Codes(std::map<uint8_t, uint8_t> codes) {
  devsim::SimAudioMachineOptions options;
  options.product_codes = std::move(codes);
  return options;
}

devsim::SimAudioMachineOptions WithoutModule() {
  devsim::SimAudioMachineOptions options;
  options.with_module = false;
  return options;
}

// gtest accepts only letters, digits and underscores in a parameter name and needs each to be
// unique, so the name field of a row must keep to that.
std::string DetectCaseName(const ::testing::TestParamInfo<DetectCase>& param) {
  return param.param.name;
}

class DetectTable : public ::testing::TestWithParam<DetectCase> {};

// Every row gets a fresh harness, so no type or open channel carries over from one row to the
// next.
TEST_P(DetectTable, FindsTheVariant) {
  const DetectCase& c = GetParam();
  AudioHarness h(c.variant, c.options);
  // The search has to come first: it sets device_type, opens the channel the product kind may be
  // read over, and writes the trace lines checked below.
  EXPECT_EQ(Search(*h.audio), c.found_by);
  EXPECT_EQ(h.audio->device_type, c.type);
  EXPECT_EQ(audio::TAVRO_Audio_Get_Product_Kind(*h.audio), c.product_kind);
  if (c.trace != nullptr) {
    EXPECT_TRUE(h.sink->Contains(c.trace)) << c.trace;
  }
}

// The product kind is a number separate from the device type: the extension unit gives 5, the HID
// bridge 6, AC97 7 and the module 8. For the register types it is the product code with bit 7
// cleared, so 0x81 gives 0x81 & 0x7F = 1, the same as a plain 1. Variant 3 appears twice, because
// taking its module off the bus turns the result into AC97.
INSTANTIATE_TEST_SUITE_P(
    Variants, DetectTable,
    ::testing::Values(
        DetectCase{"RegisterCode1",
                   0,
                   {},
                   FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_REG,
                   1,
                   "chipId:0x0"},
        DetectCase{"RegisterCode81IgnoresBit7", 0, Codes({{10, 0x81}}), FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_REG, 1, nullptr},
        DetectCase{"Code0xFFThen2With26",
                   4,
                   {},
                   FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_REG2,
                   2,
                   nullptr},
        DetectCase{"Code2With10", 4, Codes({{10, 0x02}, {26, 0x02}}), FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_REG2, 2, nullptr},
        DetectCase{"Code3", 5, {}, FoundBy::kDetect, AudioDeviceType::AUDIO_DEV_REG3, 3, nullptr},
        DetectCase{"ProductExtensionUnit",
                   1,
                   {},
                   FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_XU,
                   5,
                   nullptr},
        DetectCase{"NewerChipOnHidWithoutModule",
                   2,
                   {},
                   FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_AC97,
                   7,
                   "QB204 Module"},
        DetectCase{"NewerChipWithModule",
                   3,
                   {},
                   FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_MODULE,
                   8,
                   "Tavro Module"},
        DetectCase{"NewerChipModuleUnplugged", 3, WithoutModule(), FoundBy::kDetect,
                   AudioDeviceType::AUDIO_DEV_AC97, 7, "QB204 Module"},
        DetectCase{"BridgeWithMakerIds", 6, BridgeAt(kMakerIdentity), FoundBy::kMakerIds,
                   AudioDeviceType::AUDIO_DEV_HID, 6, nullptr},
        DetectCase{"BridgeWithProductIds", 6, BridgeAt(kProductIdentity), FoundBy::kProductIds,
                   AudioDeviceType::AUDIO_DEV_HID, 6, nullptr},
        // Nothing found: the type stays 0, whose product-code read fails and sees 0xA0.
        DetectCase{"NoDevice",
                   devsim::kNoAudioVariant,
                   {},
                   FoundBy::kNothing,
                   AudioDeviceType::AUDIO_DEV_REG,
                   0x20,
                   nullptr}),
    DetectCaseName);

// Code 5 makes detection succeed without choosing a type, so a context that has been through an
// earlier detection keeps what that one found. Variant 4 gives its code with command 26, which is
// why that entry is the one changed.
TEST(AudioDetect, ProductCodeFiveKeepsTheEarlierType) {
  AudioHarness h(4);
  ASSERT_TRUE(h.Find());
  ASSERT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_REG2);
  h.sim->registers->SetProductCode(26, 5);
  // Release ends the first session but leaves device_type alone, so the second detection starts
  // with AUDIO_DEV_REG2 already in place.
  audio::TAVRO_Audio_Release(*h.audio);
  EXPECT_TRUE(audio::TAVRO_Audio_Detect(*h.audio));
  EXPECT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_REG2);
}

// The same code on a context with no earlier detection: there is nothing to keep, so the type is
// still the initial 0, which reads as AUDIO_DEV_REG. A true result therefore does not prove that
// detection chose the type.
TEST(AudioDetect, ProductCodeFiveAtStartLeavesTypeZero) {
  AudioHarness h(5, Codes({{10, 5}}));
  EXPECT_TRUE(audio::TAVRO_Audio_Detect(*h.audio));
  EXPECT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_REG);
}

// Checks what a product-code read leaves behind when the chip gives no answer: the byte that was
// to be sent as the address, 0xA0, is taken as the code.
TEST(AudioDetect, FailedProductCodeReadSeesTheAddressByte) {
  AudioHarness h(5);
  ASSERT_TRUE(h.Find());
  // Both commands lose their answer, so neither the first read nor the retry with the other
  // command can supply the real code.
  h.sim->registers->SetProductCode(10, std::nullopt);
  h.sim->registers->SetProductCode(26, std::nullopt);
  audio::TAVRO_Audio_Release(*h.audio);
  // 0xA0 with bit 7 cleared is 0x20: no known product, so the type stays and detection holds.
  EXPECT_TRUE(audio::TAVRO_Audio_Detect(*h.audio));
  EXPECT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_REG3);
  // The kind follows the failed read and not the kept type; with a working read this variant gives
  // 3.
  EXPECT_EQ(audio::TAVRO_Audio_Get_Product_Kind(*h.audio), 0x20);
}

// The identity matches, so the device is found and opened before its report shape is looked at.
// The refusal has to undo that: the record is closed again, the staging buffer stays empty and the
// type keeps its initial value.
TEST(AudioDetect, HidDeviceWithTwoOutputControlsIsRefused) {
  devsim::SimAudioMachineOptions options = BridgeAt(kProductIdentity);
  options.bridge_shape.output_controls = 2;
  AudioHarness h(6, options);
  EXPECT_FALSE(h.Find());
  EXPECT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_REG);
  EXPECT_FALSE(h.audio->hid_bridge.record.IsOpen());
  EXPECT_TRUE(h.audio->hid_bridge.staging.iic_buffer.empty());
}

// With two matching extension units both are listed in found, and the one added later becomes the
// target.
TEST(AudioDetect, SecondExtensionUnitDeviceIsTheTarget) {
  AudioHarness h(1);
  auto second = std::make_shared<devsim::SimProductXu>();
  h.sim->video->Add(platform::VideoCategory::kVideoInput, "USB Capture 2",
                    "\\\\?\\usb#vid_1b80&pid_e31e&mi_00#second", second);
  ASSERT_TRUE(h.Find());
  ASSERT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_XU);
  EXPECT_EQ(h.audio->xu.found.size(), 2u);
  // The volume call takes its value by reference because the same parameter carries the result in
  // the get direction, so a named variable is needed even for a set.
  uint8_t volume = 20;
  EXPECT_TRUE(audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, audio::kDirectionSet, volume));
  // The value must arrive at the second unit and not at the first; checking both ends shows which
  // device was really written to.
  EXPECT_EQ(second->Channel(1), 20);
  EXPECT_NE(h.sim->product_xu->Channel(1), 20);
}

// The device is in the right category, but its path begins with pci and not usb, so it must be
// passed over by its path alone.
TEST(AudioDetect, CaptureDeviceOutsideUsbIsNeverProbed) {
  AudioHarness h(devsim::kNoAudioVariant);
  auto unit = std::make_shared<devsim::SimProductXu>();
  h.sim->video->Add(platform::VideoCategory::kVideoInput, "PCI Capture", "\\\\?\\pci#ven_1234#1",
                    unit);
  EXPECT_FALSE(audio::TAVRO_Audio_Detect(*h.audio));
  // An empty exchange list tells a device that was skipped from one that was asked and gave the
  // wrong answer.
  EXPECT_TRUE(unit->Exchanges().empty());
  EXPECT_EQ(h.audio->xu.target, nullptr);
}

// The variant's own module is left out and one is plugged in a level deeper, behind a hub on port
// 2, so it is found only if the search of the bus goes down into hubs.
TEST(AudioDetect, ModuleBehindAnExternalHubCounts) {
  AudioHarness h(3, WithoutModule());
  devsim::SimUsbTree& usb = h.sim->machine->usb;
  const std::string hub =
      usb.Plug("usb1", 2, devsim::SimHubIdentity(4, false), devsim::kUsbSpeedHigh);
  // Plug returns the path of the new device, empty when it could not be attached. The module is
  // plugged in under this path, so the test stops here without it.
  ASSERT_FALSE(hub.empty());
  ASSERT_FALSE(usb.Plug(hub, 2, {devsim::kModuleVendorId, devsim::kModuleProductId, 0, 0},
                        devsim::kUsbSpeedHigh)
                   .empty());
  // Asked separately from the detection, so a failure shows whether the bus search or the choice
  // of type went wrong.
  EXPECT_TRUE(audio::HubHasModule(*h.audio));
  EXPECT_TRUE(audio::TAVRO_Audio_Detect(*h.audio));
  EXPECT_EQ(h.audio->device_type, AudioDeviceType::AUDIO_DEV_MODULE);
}

// Each kind of channel has its own way of being closed: the HID record, the extension-unit target
// and the vendor library. One harness stands for each.
TEST(AudioDetect, ReleaseClosesTheChannelOfTheType) {
  AudioHarness bridge(6);
  ASSERT_TRUE(bridge.Find());
  ASSERT_TRUE(bridge.audio->hid_bridge.record.IsOpen());
  audio::TAVRO_Audio_Release(*bridge.audio);
  EXPECT_FALSE(bridge.audio->hid_bridge.record.IsOpen());
  // The type outlives the release, so the call below still goes to the HID operations and fails
  // there because the record is closed.
  EXPECT_EQ(bridge.audio->device_type, AudioDeviceType::AUDIO_DEV_HID);
  uint8_t volume = 0;
  EXPECT_FALSE(audio::TAVRO_Audio_MIC_Set_Volume(*bridge.audio, audio::kDirectionGet, volume));

  AudioHarness unit(1);
  ASSERT_TRUE(unit.Find());
  audio::TAVRO_Audio_Release(*unit.audio);
  EXPECT_EQ(unit.audio->xu.target, nullptr);
  EXPECT_FALSE(audio::TAVRO_Audio_MIC_Set_Volume(*unit.audio, audio::kDirectionGet, volume));

  AudioHarness library(0);
  ASSERT_TRUE(library.Find());
  audio::TAVRO_Audio_Release(*library.audio);
  EXPECT_FALSE(library.audio->adapter.Started());
}

// A release must leave nothing that blocks a second search. The headset read at the end shows that
// the reopened channel carries an exchange, which a true result from Find alone would not.
TEST(AudioDetect, RedetectionAfterReleaseFindsTheSameDevice) {
  AudioHarness h(6);
  ASSERT_TRUE(h.Find());
  audio::TAVRO_Audio_Release(*h.audio);
  ASSERT_TRUE(h.Find());
  uint8_t headset = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_EQ(headset, 1);
}

}  // namespace
