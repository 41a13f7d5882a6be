// The table of per-type operations: a row for every device type at its number, support flags
// that agree with the row's operations, and values outside the seven types failing every
// operation without touching the device.
#include "audio/audio_variants.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "audio/audio_detect.h"
#include "audio/audio_switch.h"
#include "tests/support/audio_fixture.h"

namespace {

using audio::AudioChannel;
using audio::AudioDeviceType;
using audio::AudioVariant;
using testing_support::AudioHarness;

// The expected name is spelled out here and not taken from the table under test, so a wrong name
// in a row cannot confirm itself.
struct TypeRow {
  AudioDeviceType type;
  const char* name;
};

// The size of this list is compared with the size of the table, so a new device type needs an
// entry here as well as a row there.
constexpr TypeRow kTypes[] = {
    {AudioDeviceType::AUDIO_DEV_REG, "AUDIO_DEV_REG"},
    {AudioDeviceType::AUDIO_DEV_XU, "AUDIO_DEV_XU"},
    {AudioDeviceType::AUDIO_DEV_AC97, "AUDIO_DEV_AC97"},
    {AudioDeviceType::AUDIO_DEV_MODULE, "AUDIO_DEV_MODULE"},
    {AudioDeviceType::AUDIO_DEV_REG2, "AUDIO_DEV_REG2"},
    {AudioDeviceType::AUDIO_DEV_REG3, "AUDIO_DEV_REG3"},
    {AudioDeviceType::AUDIO_DEV_HID, "AUDIO_DEV_HID"},
};

// An operation that a type lacks points to a stub such as NoSwitch and is not left null, so a row
// can be called through without a check for null. This holds for the unknown row too.
void ExpectEveryEntrySet(const AudioVariant& row) {
  EXPECT_NE(row.name, nullptr);
  EXPECT_NE(row.volume_set, nullptr);
  EXPECT_NE(row.volume_get, nullptr);
  EXPECT_NE(row.mute_set, nullptr);
  EXPECT_NE(row.mute_get, nullptr);
  EXPECT_NE(row.headset_status, nullptr);
  EXPECT_NE(row.input_status, nullptr);
  EXPECT_NE(row.controller_status, nullptr);
  EXPECT_NE(row.switch_set, nullptr);
  EXPECT_NE(row.exit_notice, nullptr);
  EXPECT_NE(row.product_kind, nullptr);
  EXPECT_NE(row.release, nullptr);
}

TEST(AudioVariantTable, EveryTypeHasItsOwnCompleteRow) {
  // Fatal on purpose: the loop below indexes the table by type number, which must not run past the
  // end of a table that is too short.
  ASSERT_EQ(audio::AudioVariants().size(), std::size(kTypes));
  for (const TypeRow& t : kTypes) {
    const AudioVariant& row = audio::VariantOf(t.type);
    SCOPED_TRACE(t.name);
    EXPECT_EQ(row.type, t.type);
    // Compares addresses, not contents: the lookup has to hand out the table's own row, and the
    // rows have to stand in the order of the enum values.
    EXPECT_EQ(&row, &audio::AudioVariants()[static_cast<size_t>(t.type)]);
    EXPECT_STREQ(row.name, t.name);
    EXPECT_STREQ(audio::AudioDeviceTypeName(t.type), t.name);
    ExpectEveryEntrySet(row);
  }
}

// The programs decide from the support flags what to offer; the flags must say exactly which
// operations the row carries out.
TEST(AudioVariantTable, SupportFlagsAgreeWithTheOperations) {
  for (const AudioVariant& row : audio::AudioVariants()) {
    SCOPED_TRACE(row.name);
    // One flag covers four entries, so a row offers volume and mute in both directions or none of
    // them.
    const bool channels = row.support.channels;
    // An entry counts as unsupported exactly when it is the shared stub. Comparing the two
    // booleans catches both mistakes: a flag without an operation and an operation without its
    // flag.
    EXPECT_EQ(row.volume_set != &audio::NoChannelSet, channels);
    EXPECT_EQ(row.volume_get != &audio::NoChannelGet, channels);
    EXPECT_EQ(row.mute_set != &audio::NoChannelSet, channels);
    EXPECT_EQ(row.mute_get != &audio::NoChannelGet, channels);
    EXPECT_EQ(row.headset_status != &audio::NoStatusRead, row.support.headset);
    EXPECT_EQ(row.input_status != &audio::NoStatusRead, row.support.input);
    EXPECT_EQ(row.controller_status != &audio::NoStatusRead, row.support.controller);
    EXPECT_EQ(row.switch_set != &audio::NoSwitch, row.support.hdcp_switch);
    // The exit notice has no support flag, so the type itself says who must have one.
    EXPECT_EQ(row.exit_notice != &audio::NoExitNotice, row.type == AudioDeviceType::AUDIO_DEV_HID);
    // The limit is 31 for AC97 and 0xFF for all other rows, including those that offer no
    // channels.
    EXPECT_EQ(row.support.max_volume, row.type == AudioDeviceType::AUDIO_DEV_AC97 ? 31 : 0xFF);
    EXPECT_EQ(audio::SupportOf(row.type).channels, channels);
  }
}

// An enum class has a fixed underlying type, so it can hold numbers that match none of its
// enumerators. The tests cast such numbers to the type on purpose.
class OutOfRangeType : public ::testing::TestWithParam<int32_t> {};

// The lookup has to check both ends of the range before it indexes: -1 turned into an index would
// be a huge number.
TEST_P(OutOfRangeType, GetsTheUnknownRow) {
  const auto type = static_cast<AudioDeviceType>(GetParam());
  const AudioVariant& row = audio::VariantOf(type);
  EXPECT_STREQ(row.name, "unknown");
  EXPECT_STREQ(audio::AudioDeviceTypeName(type), "unknown");
  ExpectEveryEntrySet(row);
  const audio::AudioSupport support = audio::SupportOf(type);
  EXPECT_FALSE(support.channels || support.headset || support.input || support.controller ||
               support.hdcp_switch);
  EXPECT_EQ(support.max_volume, 0xFF);
}

// A type value that no detection gives, on a device whose library is open: every operation
// fails, leaves its byte alone and sends nothing; the product kind is 0; release stops the
// library and touches nothing else.
TEST_P(OutOfRangeType, FailsEveryOperationWithoutTouchingTheDevice) {
  // Variant 0 is used because its library is running after Find, so an operation that slipped
  // through would reach the registers and show in their log.
  AudioHarness h(0);
  ASSERT_TRUE(h.Find());
  h.audio->device_type = static_cast<AudioDeviceType>(GetParam());
  // The type was swapped after a real detection, whose register accesses and trace lines are
  // dropped here so that the checks for empty logs see only the calls below.
  h.sim->registers->ClearLog();
  h.sink->Clear();
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kEarphone, AudioChannel::kMic}) {
    for (uint8_t direction : {audio::kDirectionSet, audio::kDirectionGet}) {
      // A marker value: if it is still 0x5A after the calls, neither direction has stored anything
      // in the caller's byte.
      uint8_t value = 0x5A;
      EXPECT_FALSE(audio::ChannelVolume(*h.audio, channel, direction, value));
      EXPECT_FALSE(audio::ChannelMute(*h.audio, channel, direction, value));
      EXPECT_EQ(value, 0x5A);
    }
  }
  uint8_t status = 0x5A;
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, status));
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Input_Status(*h.audio, status));
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Controller_Status(*h.audio, status));
  EXPECT_EQ(status, 0x5A);
  EXPECT_FALSE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 1));
  EXPECT_FALSE(audio::TAVRO_Audio_Exit_Notice(*h.audio));
  // A kind of 0 means that no read was tried; a failed product-code read would give 0x20.
  EXPECT_EQ(audio::TAVRO_Audio_Get_Product_Kind(*h.audio), 0);
  EXPECT_TRUE(h.sim->registers->Log().empty());
  EXPECT_TRUE(h.sink->Lines().empty());
  // Comes after the log checks, because stopping the library is the one thing still allowed to
  // happen. The odd type value must survive it.
  audio::TAVRO_Audio_Release(*h.audio);
  EXPECT_EQ(static_cast<int32_t>(h.audio->device_type), GetParam());
}

// A minus sign is not allowed in a gtest name, so negatives are spelled out: -1 becomes Minus1.
// The value is widened to 64 bits first because negating INT32_MIN would overflow 32 bits.
std::string OutOfRangeName(const ::testing::TestParamInfo<int32_t>& param) {
  const int64_t v = param.param;
  return v < 0 ? "Minus" + std::to_string(-v) : std::to_string(v);
}

// 7 is the first number past the last type; the two extremes would expose a range check done in a
// narrower or an unsigned type.
INSTANTIATE_TEST_SUITE_P(NoDeviceType, OutOfRangeType,
                         ::testing::Values(7, 8, -1, INT32_MAX, INT32_MIN), OutOfRangeName);

}  // namespace
