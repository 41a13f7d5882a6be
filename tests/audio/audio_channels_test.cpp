// The channel operations and status reads on every variant: what reaches the device and what
// comes back, including the values a failed read leaves.
#include "audio/audio_channels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "audio/audio_detect.h"
#include "audio/audio_transports.h"
#include "tests/support/audio_fixture.h"

namespace {

using audio::AudioChannel;
using audio::AudioDeviceType;
using audio::kDirectionGet;
using audio::kDirectionSet;
using testing_support::AudioHarness;

// The position of a channel in the register tables below and in the case names. The microphone
// leaves the switch by break, so the function ends in a return on every path.
size_t IndexOf(AudioChannel channel) {
  switch (channel) {
    case AudioChannel::kInput:
      return 0;
    case AudioChannel::kEarphone:
      return 1;
    case AudioChannel::kMic:
      break;
  }
  return 2;
}

// Where each variant keeps the channels, in the order input audio, earphone, microphone.
constexpr uint16_t kVolumeRegisters[] = {0x0112, 0x0110, 0x0111};
// In the same channel order as the volumes, hence not ascending. Types 3 and 6 use only the low
// byte of these addresses, so 0x0113 becomes register 0x13 there.
constexpr uint16_t kMuteRegisters[] = {0x0115, 0x0113, 0x0114};
// One codec register holds both volume and mute of a channel, so RawVolume and RawMute read the
// same entry and pick different bits.
constexpr uint8_t kAc97Registers[] = {0x16, 0x04, 0x0E};

// The raw volume the device holds (type 2: the attenuation bits of the codec register).
uint32_t RawVolume(const devsim::SimAudioMachine& sim, AudioChannel channel) {
  const size_t i = IndexOf(channel);
  switch (sim.type()) {
    case 0:
    case 5:
      return sim.registers->Register(kVolumeRegisters[i]);
    case 1:
      return sim.product_xu->Channel(i);
    case 2:
      // The mask keeps the five attenuation bits of each half and drops the mute in bit 15, so the
      // result does not depend on the mute state.
      return sim.ac97->CodecRegister(kAc97Registers[i]) & 0x1F1F;
    case 3:
      return sim.module->Register(static_cast<uint8_t>(kVolumeRegisters[i] & 0xFF));
    case 6:
      return sim.machine->mcu->Register(static_cast<uint8_t>(kVolumeRegisters[i] & 0xFF));
  }
  // A value that no case expects, so a type without channel registers, such as 4, fails the
  // comparison instead of passing by chance.
  return 0xFFFF'FFFF;
}

// The raw mute the device holds (type 2: bit 15 of the codec register).
uint32_t RawMute(const devsim::SimAudioMachine& sim, AudioChannel channel) {
  const size_t i = IndexOf(channel);
  switch (sim.type()) {
    case 0:
    case 5:
      return sim.registers->Register(kMuteRegisters[i]);
    case 1:
      // The extension unit numbers the three mutes after the three volumes: the earphone, index 1,
      // has its volume in channel 1 and its mute in channel 4.
      return sim.product_xu->Channel(3 + i);
    case 2:
      return sim.ac97->CodecRegister(kAc97Registers[i]) >> 15;
    case 3:
      return sim.module->Register(static_cast<uint8_t>(kMuteRegisters[i] & 0xFF));
    case 6:
      return sim.machine->mcu->Register(static_cast<uint8_t>(kMuteRegisters[i] & 0xFF));
  }
  return 0xFFFF'FFFF;
}

// One row of the table: a variant, a channel and the raw value that tells the variants' encodings
// apart.
struct ChannelCase {
  int type;
  AudioChannel channel;
  uint32_t raw_volume_17;  // what the device holds after a volume set of 17
};

// Gives names such as Type2Mic. GoogleTest needs them unique and made of letters, digits or
// underscores, which type plus channel provides.
std::string ChannelCaseName(const ::testing::TestParamInfo<ChannelCase>& info) {
  static constexpr const char* kNames[] = {"Input", "Earphone", "Mic"};
  return "Type" + std::to_string(info.param.type) + kNames[IndexOf(info.param.channel)];
}

class ChannelTable : public ::testing::TestWithParam<ChannelCase> {};

// Each set is checked twice, once in the simulated device's own state and once through the
// library's get, so that matching errors in set and get cannot hide each other.
TEST_P(ChannelTable, SetReachesTheDeviceAndGetReadsItBack) {
  const ChannelCase& c = GetParam();
  AudioHarness h(c.type);
  ASSERT_TRUE(h.Find());
  // Detection has to settle on the simulated variant; otherwise the raw reads below would look at
  // the wrong device.
  ASSERT_EQ(static_cast<int>(h.audio->device_type), c.type);

  uint8_t volume = 17;
  EXPECT_TRUE(audio::ChannelVolume(*h.audio, c.channel, kDirectionSet, volume));
  EXPECT_EQ(RawVolume(*h.sim, c.channel), c.raw_volume_17);
  // Cleared so that the 17 expected below can only come from the get, not from the value left by
  // the set.
  volume = 0;
  EXPECT_TRUE(audio::ChannelVolume(*h.audio, c.channel, kDirectionGet, volume));
  EXPECT_EQ(volume, 17);

  // Mute goes on first and off second, so both changes of the bit are seen whatever the state at
  // the start.
  for (uint8_t flag : {uint8_t{1}, uint8_t{0}}) {
    uint8_t mute = flag;
    EXPECT_TRUE(audio::ChannelMute(*h.audio, c.channel, kDirectionSet, mute));
    EXPECT_EQ(RawMute(*h.sim, c.channel), flag);
    // Neither 0 nor 1, so a get that stores nothing is noticed.
    mute = 0xEE;
    EXPECT_TRUE(audio::ChannelMute(*h.audio, c.channel, kDirectionGet, mute));
    EXPECT_EQ(mute, flag);
  }
  // The volume survives the mute changes (one codec register holds both on type 2).
  EXPECT_EQ(RawVolume(*h.sim, c.channel), c.raw_volume_17);
}

// On type 2 the register holds attenuation, 31 - 17 = 14 = 0x0E, in both halves for the stereo
// channels and in the low half alone for the microphone. Type 4 has no rows because it refuses
// every channel operation.
INSTANTIATE_TEST_SUITE_P(
    Variants, ChannelTable,
    ::testing::Values(
        ChannelCase{0, AudioChannel::kInput, 17}, ChannelCase{0, AudioChannel::kEarphone, 17},
        ChannelCase{0, AudioChannel::kMic, 17}, ChannelCase{1, AudioChannel::kInput, 17},
        ChannelCase{1, AudioChannel::kEarphone, 17}, ChannelCase{1, AudioChannel::kMic, 17},
        ChannelCase{2, AudioChannel::kInput, 0x0E0E},
        ChannelCase{2, AudioChannel::kEarphone, 0x0E0E}, ChannelCase{2, AudioChannel::kMic, 0x000E},
        ChannelCase{3, AudioChannel::kInput, 17}, ChannelCase{3, AudioChannel::kEarphone, 17},
        ChannelCase{3, AudioChannel::kMic, 17}, ChannelCase{5, AudioChannel::kInput, 17},
        ChannelCase{5, AudioChannel::kEarphone, 17}, ChannelCase{5, AudioChannel::kMic, 17},
        ChannelCase{6, AudioChannel::kInput, 17}, ChannelCase{6, AudioChannel::kEarphone, 17},
        ChannelCase{6, AudioChannel::kMic, 17}),
    ChannelCaseName);

// ---- Register variants ----

TEST(AudioRegisterVariants, TypeFiveUsesTheAddressesOfTypeZeroWithCommand26) {
  // Runs the same two operations on both variants and compares the logs entry by entry: the
  // command number differs, while address and direction agree.
  AudioHarness zero(0);
  AudioHarness five(5);
  for (AudioHarness* h : {&zero, &five}) {
    ASSERT_TRUE(h->Find());
    // Drops what Find() put on the log, so that exactly the two operations below remain.
    h->sim->registers->ClearLog();
    uint8_t volume = 4;
    EXPECT_TRUE(audio::TAVRO_Audio_Aux_Set_Volume(*h->audio, kDirectionSet, volume));
    uint8_t mute = 0;
    EXPECT_TRUE(audio::TAVRO_Audio_MIC_Mute(*h->audio, kDirectionGet, mute));
  }
  const auto zero_log = zero.sim->registers->Log();
  const auto five_log = five.sim->registers->Log();
  // The sizes are asserted, not just expected, because the loop below indexes both logs.
  ASSERT_EQ(zero_log.size(), 2u);
  ASSERT_EQ(five_log.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(zero_log[i].command, 10);
    EXPECT_EQ(five_log[i].command, 26);
    EXPECT_EQ(zero_log[i].address, five_log[i].address);
    EXPECT_EQ(zero_log[i].write, five_log[i].write);
  }
  // Entry 0 is the input volume set and entry 1 the microphone mute get, in the order of the calls
  // above.
  EXPECT_EQ(zero_log[0].address, 0x0112);
  EXPECT_EQ(zero_log[1].address, 0x0114);
}

// A read that runs out of time returns false and still changes the caller's variable: the low byte
// of the register address ends up there.
TEST(AudioRegisterVariants, ReadAbandonedAtItsLimitStoresTheAddressByte) {
  AudioHarness h(0);
  ASSERT_TRUE(h.Find());
  uint8_t volume = 0;
  h.waiter->TimeOutNext(1);
  EXPECT_FALSE(audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionGet, volume));
  // The earphone volume is at 0x0110, whose low byte is 0x10.
  EXPECT_EQ(volume, 0x10);
  uint8_t mute = 0;
  h.waiter->TimeOutNext(1);
  EXPECT_FALSE(audio::TAVRO_Audio_HeadPhone_Mute(*h.audio, kDirectionGet, mute));
  // The mute address 0x0113 has the low byte 0x13; a mute is stored as 0 or 1, so any nonzero byte
  // gives 1.
  EXPECT_EQ(mute, 1);
  uint8_t controller = 0;
  h.waiter->TimeOutNext(1);
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Controller_Status(*h.audio, controller));
  EXPECT_EQ(controller, 1);  // the address byte 0x0C
}

// A headset reading other than 0 or 1 counts as a successful call but leaves the caller's variable
// alone, so a true result does not prove that a value was stored.
TEST(AudioRegisterVariants, HeadsetStatusTakesOnlyZeroOrOne) {
  AudioHarness h(0);
  ASSERT_TRUE(h.Find());
  h.sim->SetHeadset(2);
  // The 7 is a marker: it is no valid status, so finding it again shows that nothing was stored.
  uint8_t headset = 7;
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_EQ(headset, 7);
  h.sim->SetHeadset(0);
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_EQ(headset, 0);
  // A refused transfer also keeps the marker, but here the call returns false.
  h.sim->xu->FailTransfers(1, devsim::XuOp::kSet, 1);
  headset = 7;
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_EQ(headset, 7);
}

// All twelve channel calls and the headset and input reads must fail without touching value; the
// controller read is the one that answers.
TEST(AudioRegisterVariants, TypeFourAnswersOnlyTheController) {
  AudioHarness h(4);
  ASSERT_TRUE(h.Find());
  h.sim->SetController(1);
  uint8_t value = 9;
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kEarphone, AudioChannel::kMic}) {
    for (uint8_t direction : {kDirectionSet, kDirectionGet}) {
      EXPECT_FALSE(audio::ChannelVolume(*h.audio, channel, direction, value));
      EXPECT_FALSE(audio::ChannelMute(*h.audio, channel, direction, value));
    }
  }
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, value));
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Input_Status(*h.audio, value));
  // The 9 has come through all the refused calls, in the get direction as well.
  EXPECT_EQ(value, 9);
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Controller_Status(*h.audio, value));
  EXPECT_EQ(value, 1);
}

// ---- Extension unit ----

TEST(AudioExtensionUnit, MuteSetIsAChannelSetThenACommit) {
  // Setting a mute takes two exchanges in a fixed order, the channel value on selector 0x15 and
  // then the commit on 0x17.
  AudioHarness h(1);
  ASSERT_TRUE(h.Find());
  // Forgets the exchanges made during detection, which would otherwise spoil the count of two.
  h.sim->product_xu->ClearExchanges();
  uint8_t mute = 1;
  EXPECT_TRUE(audio::TAVRO_Audio_HeadPhone_Mute(*h.audio, kDirectionSet, mute));
  const auto exchanges = h.sim->product_xu->Exchanges();
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(exchanges[0].selector, 0x15u);
  // Channel 4 is the earphone mute (3 + 1), followed by the value 1.
  EXPECT_EQ(exchanges[0].bytes, (std::vector<uint8_t>{4, 1}));
  EXPECT_EQ(exchanges[1].selector, 0x17u);
  EXPECT_EQ(exchanges[1].bytes, (std::vector<uint8_t>{1}));
  // The unit's node is looked up in the simulator, not written as a constant, so the test holds
  // wherever the unit sits.
  EXPECT_EQ(exchanges[0].node_id, h.sim->product_xu->UnitNodeIndex());
}

TEST(AudioExtensionUnit, RefusedTransfersAreReportedAsFailures) {
  AudioHarness h(1);
  ASSERT_TRUE(h.Find());
  uint8_t volume = 3;
  h.sim->product_xu->FailSelector(0x17, 1);  // the commit's result does not count
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Set_Volume(*h.audio, kDirectionSet, volume));
  // The channel set itself does count: its failure makes the whole operation fail.
  h.sim->product_xu->FailSelector(0x15, 1);
  EXPECT_FALSE(audio::TAVRO_Audio_MIC_Set_Volume(*h.audio, kDirectionSet, volume));
  // Reads of a channel go through selector 0x16; a refused one leaves the 0xEE in place.
  h.sim->product_xu->FailSelector(0x16, 1);
  volume = 0xEE;
  EXPECT_FALSE(audio::TAVRO_Audio_MIC_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_EQ(volume, 0xEE);
  h.sim->product_xu->FailSelector(0x1B, 1);
  uint8_t headset = 5;
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_EQ(headset, 5);
  // The failure was armed for one exchange only, so the same call now succeeds and stores the
  // simulated headset state, 1.
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_EQ(headset, 1);
}

// ---- AC97 ----

class Ac97Test : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests below can rely on a
  // found device.
  void SetUp() override { ASSERT_TRUE(h.Find()); }
  uint16_t Codec(uint8_t reg) const { return h.sim->ac97->CodecRegister(reg); }
  AudioHarness h{2};
};

// Volume is stored as attenuation, 31 - volume, in bits 0-4 and 8-12. The 0xE0E0 around them is
// preset to show that a set reads the register, replaces those bits and writes the rest back.
TEST_F(Ac97Test, StereoVolumeKeepsTheOtherBits) {
  h.sim->ac97->SetCodecRegister(0x16, 0xE0E0 | 0x0A0A);
  uint8_t volume = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_Aux_Set_Volume(*h.audio, kDirectionSet, volume));
  // Volume 0 is the full attenuation of 31 = 0x1F in both halves; volume 31 below clears the
  // fields and leaves 0xE0E0.
  EXPECT_EQ(Codec(0x16), 0xE0E0 | 0x1F1F);
  volume = 31;
  EXPECT_TRUE(audio::TAVRO_Audio_Aux_Set_Volume(*h.audio, kDirectionSet, volume));
  EXPECT_EQ(Codec(0x16), 0xE0E0);
  h.sim->ac97->SetCodecRegister(0x04, 0x0000);
  volume = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionSet, volume));
  EXPECT_EQ(Codec(0x04), 0x1F1F);
  // The log shows the register word as written, not the volume that was asked for.
  EXPECT_TRUE(h.sink->Contains("HeadPhone Volume:0x1F1F"));
}

TEST_F(Ac97Test, MonoVolumeKeepsEverythingAboveBit4) {
  h.sim->ac97->SetCodecRegister(0x0E, 0x8055);
  uint8_t volume = 30;
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Set_Volume(*h.audio, kDirectionSet, volume));
  // Volume 30 is attenuation 1. From 0x8055 the low five bits, 0x15, are replaced: 0x8040 | 0x01 =
  // 0x8041, with the mute bit kept.
  EXPECT_EQ(Codec(0x0E), 0x8041);
  EXPECT_TRUE(h.sink->Contains("MIC Volume:0x8041"));
}

// The attenuation 5 reads as 31 - 5 = 26, and bit 15 reads as the mute; neither read is disturbed
// by the other field.
TEST_F(Ac97Test, MicRegister8005ReadsAsVolume26AndMuted) {
  h.sim->ac97->SetCodecRegister(0x0E, 0x8005);
  uint8_t volume = 0;
  uint8_t mute = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Mute(*h.audio, kDirectionGet, mute));
  EXPECT_EQ(volume, 26);
  EXPECT_EQ(mute, 1);
}

// A get succeeds only for words that a set could have produced. 0x0A05 has attenuation 10 on one
// side and 5 on the other, and 0x0105 has a bit in the upper half, which the mono microphone does
// not use. Both fail and leave the variable alone.
TEST_F(Ac97Test, UnequalChannelsOrLeftBitsOnTheMicMatchNoStep) {
  h.sim->ac97->SetCodecRegister(0x04, 0x0A05);
  h.sim->ac97->SetCodecRegister(0x0E, 0x0105);
  uint8_t volume = 0x55;
  EXPECT_FALSE(audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_FALSE(audio::TAVRO_Audio_MIC_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_EQ(volume, 0x55);
}

TEST_F(Ac97Test, MuteTogglesBit15Only) {
  h.sim->ac97->SetCodecRegister(0x04, 0x6A0A);
  uint8_t mute = 1;
  EXPECT_TRUE(audio::TAVRO_Audio_HeadPhone_Mute(*h.audio, kDirectionSet, mute));
  // 0x6A0A | 0x8000 = 0xEA0A; clearing the bit below must restore the first word exactly.
  EXPECT_EQ(Codec(0x04), 0xEA0A);
  EXPECT_TRUE(h.sink->Contains("HeadPhoneMute:0xEA0A"));
  mute = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_HeadPhone_Mute(*h.audio, kDirectionSet, mute));
  EXPECT_EQ(Codec(0x04), 0x6A0A);
}

// Five bits hold steps 0 to 31, so 32 has no attenuation value. The unchanged transfer count shows
// that the check comes before the read of the register.
TEST_F(Ac97Test, StepOf32IsRefusedBeforeAnyTransfer) {
  const int transfers = h.sim->ac97->Transfers();
  uint8_t volume = 32;
  EXPECT_FALSE(audio::TAVRO_Audio_Aux_Set_Volume(*h.audio, kDirectionSet, volume));
  EXPECT_EQ(h.sim->ac97->Transfers(), transfers);
}

// A codec that never reports completion must end in a failed call and a log line, not in an
// endless wait, and the variable keeps its value.
TEST_F(Ac97Test, ControllerThatNeverFinishesTimesOut) {
  h.sim->ac97->SetStuck(true);
  uint8_t volume = 0x55;
  EXPECT_FALSE(audio::TAVRO_Audio_Aux_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_EQ(volume, 0x55);
  EXPECT_TRUE(h.sink->Contains("AC97 read time out"));
}

// Pins both sides of the polling limit: 11 busy polls still succeed, 12 fail.
TEST_F(Ac97Test, LatestDoneBitWithinTheWaitCounts) {
  // Eleven busy readings after the first: the last re-reading that is still waited on.
  h.sim->ac97->SetDoneAfterPolls(11);
  uint16_t value = 0;
  EXPECT_TRUE(audio::Ac97Read(*h.audio, 0x16, value));
  h.sim->ac97->SetDoneAfterPolls(12);
  EXPECT_FALSE(audio::Ac97Read(*h.audio, 0x16, value));
}

// A codec write clears the status, writes the data and then sends the command. When the data step
// fails the command must not follow, or the codec would take whatever the data register held
// before.
TEST_F(Ac97Test, FailedDataWriteSendsNoCommand) {
  const uint16_t before = Codec(0x16);
  const int transfers = h.sim->ac97->Transfers();
  h.waiter->TimeOutNext(1, 1);  // the status clear passes, the data write runs out of time
  EXPECT_FALSE(audio::Ac97Write(*h.audio, 0x16, 0x0000));
  EXPECT_EQ(h.sim->ac97->Transfers(), transfers);
  EXPECT_EQ(Codec(0x16), before);
}

// With the codec this slow, any wait after the failed command would leave a time-out line in the
// log; its absence shows that the write returned early.
TEST_F(Ac97Test, FailedCommandWriteStopsWithoutWaitingForTheCodec) {
  h.sim->ac97->SetDoneAfterPolls(1000);  // a wait for the codec would run out of time
  h.waiter->TimeOutNext(1, 2);  // the status clear and the data write pass, the command does not
  EXPECT_FALSE(audio::Ac97Write(*h.audio, 0x16, 0x0000));
  EXPECT_FALSE(h.sink->Contains("AC97 write time out")) << "no wait for a command that failed";
}

// ---- Module ----

TEST(AudioModule, SetReportsSuccessEvenWhenTheModuleDoesNotAnswer) {
  // With the module unplugged, sets still return true and are logged, while gets return false and
  // leave the variable alone. A caller has to read back to learn whether a set arrived.
  AudioHarness h(3);
  ASSERT_TRUE(h.Find());
  h.sim->module->SetPlugged(false);
  uint8_t volume = 0x11;
  EXPECT_TRUE(audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionSet, volume));
  EXPECT_TRUE(h.sink->Contains("[TAVRO_Audio_HeadPhone_Set_Volume] 0x11"));
  uint8_t mute = 1;
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Mute(*h.audio, kDirectionSet, mute));
  EXPECT_FALSE(audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_EQ(volume, 0x11);
  uint8_t controller = 4;
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Controller_Status(*h.audio, controller));
  EXPECT_EQ(controller, 4);
}

TEST(AudioModule, ControllerStatusIsTheModuleRegister) {
  AudioHarness h(3);
  ASSERT_TRUE(h.Find());
  h.sim->SetController(3);
  uint8_t controller = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Controller_Status(*h.audio, controller));
  EXPECT_EQ(controller, 3);
  uint8_t status = 9;
  // This variant has no headset or input status to give, so both calls fail even with the module
  // plugged in.
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, status));
  EXPECT_FALSE(audio::TAVRO_Audio_Get_Input_Status(*h.audio, status));
}

// ---- HID bridge ----

TEST(AudioHidBridge, MicMuteIsWrittenAt0x19AndReadAt0x14) {
  // The microphone mute is the one operation here whose set and get use different registers. The
  // value written at 0x19 appears at 0x14, which is also where RawMute looks for it.
  AudioHarness h(6);
  ASSERT_TRUE(h.Find());
  uint8_t mute = 1;
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Mute(*h.audio, kDirectionSet, mute));
  EXPECT_EQ(h.sim->mcu_audio->WrittenRegisters(), (std::vector<uint8_t>{0x19}));
  mute = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_MIC_Mute(*h.audio, kDirectionGet, mute));
  EXPECT_EQ(mute, 1);
  EXPECT_EQ(h.sim->mcu_audio->ReadRegisters(), (std::vector<uint8_t>{0x14}));
}

TEST(AudioHidBridge, StatusValuesAreTakenAsRead) {
  AudioHarness h(6);
  ASSERT_TRUE(h.Find());
  // A headset value of 2 is stored here as it is, whereas type 0 leaves the caller's variable
  // unchanged for it.
  h.sim->SetHeadset(2);
  h.sim->SetInputAudio(0);
  h.sim->SetController(1);
  uint8_t headset = 0, input = 5, controller = 0;
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset));
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Input_Status(*h.audio, input));
  EXPECT_TRUE(audio::TAVRO_Audio_Get_Controller_Status(*h.audio, controller));
  EXPECT_EQ(headset, 2);
  EXPECT_EQ(input, 0);
  EXPECT_EQ(controller, 1);
}

// Unlike the failed reads of the other variants above, a failed get on this one overwrites the
// variable, here 0x33 with 0.
TEST(AudioHidBridge, TransferNotCarriedOutStoresZero) {
  AudioHarness h(6);
  ASSERT_TRUE(h.Find());
  audio::TAVRO_Audio_Release(*h.audio);  // the bridge is closed: no exchange can be made
  uint8_t volume = 0x33;
  EXPECT_FALSE(audio::TAVRO_Audio_Aux_Set_Volume(*h.audio, kDirectionGet, volume));
  EXPECT_EQ(volume, 0);
}

// One thread polls the headset while the other sets and reads back a volume. If request and reply
// of one operation mixed with the other's, a wrong value or a failed call would turn up in one of
// the 400 rounds.
TEST(AudioHidBridge, OperationsOfTwoThreadsDoNotMeetOnTheWire) {
  AudioHarness h(6);
  ASSERT_TRUE(h.Find());
  // Both threads count into it, so it is atomic; it is compared only after the join.
  std::atomic<int> wrong{0};
  std::thread monitor([&] {
    for (int i = 0; i < 200; ++i) {
      uint8_t headset = 0;
      if (!audio::TAVRO_Audio_Get_Headset_Status(*h.audio, headset) || headset != 1) ++wrong;
    }
  });
  for (int i = 0; i < 200; ++i) {
    // The loop ends at 199, so each round's value fits a byte and differs from the 0xFF put in
    // before the get.
    uint8_t volume = static_cast<uint8_t>(i);
    if (!audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionSet, volume)) ++wrong;
    volume = 0xFF;
    if (!audio::TAVRO_Audio_HeadPhone_Set_Volume(*h.audio, kDirectionGet, volume) || volume != i) {
      ++wrong;
    }
  }
  monitor.join();
  EXPECT_EQ(wrong.load(), 0);
}

// ---- Every type ----

class EveryType : public ::testing::TestWithParam<int> {};

// Only the set and get directions are valid. Any other number must fail on every variant,
// including type 4, before the value or the device is touched.
TEST_P(EveryType, DirectionTwoFailsAndChangesNothing) {
  AudioHarness h(GetParam());
  ASSERT_TRUE(h.Find());
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kEarphone, AudioChannel::kMic}) {
    uint8_t value = 0x5A;
    EXPECT_FALSE(audio::ChannelVolume(*h.audio, channel, 2, value));
    EXPECT_FALSE(audio::ChannelMute(*h.audio, channel, 2, value));
    EXPECT_EQ(value, 0x5A);
  }
  // Taken before the two calls below and compared cell by cell with the state after them.
  const std::vector<devsim::AudioCell> cells = h.sim->Cells();
  uint8_t value = 0x5A;
  EXPECT_FALSE(audio::TAVRO_Audio_Aux_Set_Volume(*h.audio, 2, value));
  EXPECT_FALSE(audio::TAVRO_Audio_MIC_Mute(*h.audio, 0xFF, value));
  const std::vector<devsim::AudioCell> after = h.sim->Cells();
  ASSERT_EQ(cells.size(), after.size());
  for (size_t i = 0; i < cells.size(); ++i)
    EXPECT_EQ(cells[i].value, after[i].value) << cells[i].name;
}

// Range leaves out its end, so this covers types 0 to 6.
INSTANTIATE_TEST_SUITE_P(Variants, EveryType, ::testing::Range(0, 7));

}  // namespace
