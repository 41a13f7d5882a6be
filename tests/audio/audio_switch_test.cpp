// The switch on each variant and the exit notice of the HID variant.
#include "audio/audio_switch.h"

#include <gtest/gtest.h>

#include "tests/support/audio_fixture.h"

namespace {

using testing_support::AudioHarness;

// The start value 0xA4 has bit 0 clear and other bits set. Switching on gives 0xA5 and switching
// off gives 0xA4 again, so the operation has to read the register and change one bit, not write a
// plain 0 or 1.
TEST(AudioSwitch, Ac97VariantSetsBitZeroOfTheI2cRegister) {
  AudioHarness h(2);
  ASSERT_TRUE(h.Find());
  h.sim->hid_chip->Memory().Set(0x11, 0xA4);
  EXPECT_TRUE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 1));
  EXPECT_EQ(h.sim->hid_chip->Memory().At(0x11), 0xA5);
  EXPECT_TRUE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 0));
  EXPECT_EQ(h.sim->hid_chip->Memory().At(0x11), 0xA4);
}

struct RegisterSwitchCase {
  int type;
  uint16_t address;
  uint8_t command;
};

// Unlike the AC97 variant, these write the whole register with 1 or 0 and do not read it first, as
// the single log entry shows.
class RegisterSwitch : public ::testing::TestWithParam<RegisterSwitchCase> {};

TEST_P(RegisterSwitch, WritesTheVariantsRegisterWithItsCommand) {
  const RegisterSwitchCase& c = GetParam();
  AudioHarness h(c.type);
  ASSERT_TRUE(h.Find());
  // Detection uses the same registers, so its entries are dropped here; what follows in the log
  // belongs to the switch alone.
  h.sim->registers->ClearLog();
  EXPECT_TRUE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 1));
  EXPECT_EQ(h.sim->registers->Register(c.address), 1);
  const auto log = h.sim->registers->Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].write);
  EXPECT_EQ(log[0].command, c.command);
  EXPECT_EQ(log[0].address, c.address);
  EXPECT_TRUE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 0));
  EXPECT_EQ(h.sim->registers->Register(c.address), 0);
}

// Address and command vary independently: variants 0 and 5 share the address but not the command,
// variants 4 and 5 the command but not the address.
INSTANTIATE_TEST_SUITE_P(Variants, RegisterSwitch,
                         ::testing::Values(RegisterSwitchCase{0, 0x010E, 10},
                                           RegisterSwitchCase{4, 0x010B, 26},
                                           RegisterSwitchCase{5, 0x010E, 26}));

TEST(AudioSwitch, HidVariantWritesMcuRegister0x0B) {
  AudioHarness h(6);
  ASSERT_TRUE(h.Find());
  EXPECT_TRUE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 1));
  EXPECT_EQ(h.sim->machine->mcu->Register(0x0B), 1);
  // The list is not cleared after Find, so it also shows that detection wrote to no register of
  // the microcontroller.
  EXPECT_EQ(h.sim->mcu_audio->WrittenRegisters(), (std::vector<uint8_t>{0x0B}));
}

// A variant without the switch reports failure, so a caller can tell it from one that carried the
// change out.
TEST(AudioSwitch, ExtensionUnitAndModuleVariantsHaveNone) {
  for (int type : {1, 3}) {
    AudioHarness h(type);
    ASSERT_TRUE(h.Find());
    EXPECT_FALSE(audio::TAVRO_Audio_Set_HDCP(*h.audio, 1)) << type;
  }
}

// The HID variant gets a 1 in register 0xBC. On a register variant the call must return false and
// also send nothing, hence the look at the log.
TEST(AudioSwitch, ExitNoticeGoesOnlyToTheHidVariant) {
  AudioHarness bridge(6);
  ASSERT_TRUE(bridge.Find());
  EXPECT_TRUE(audio::TAVRO_Audio_Exit_Notice(*bridge.audio));
  EXPECT_EQ(bridge.sim->machine->mcu->Register(0xBC), 1);

  AudioHarness registers(0);
  ASSERT_TRUE(registers.Find());
  registers.sim->registers->ClearLog();
  EXPECT_FALSE(audio::TAVRO_Audio_Exit_Notice(*registers.audio));
  EXPECT_TRUE(registers.sim->registers->Log().empty());
}

}  // namespace
