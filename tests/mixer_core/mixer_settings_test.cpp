// The settings application, "Set as default" and the start states of the mixer's logic, on the
// simulated variants.
#include <gtest/gtest.h>

#include "devsim/audio_state_file.h"
#include "tests/mixer_core/device_values.h"
#include "tests/mixer_core/mixer_rig.h"

namespace tonebox_test {
namespace {

using audio::AudioChannel;
using mixer::MixerView;

constexpr AudioChannel kInput = AudioChannel::kInput;
constexpr AudioChannel kEarphone = AudioChannel::kEarphone;
constexpr AudioChannel kMic = AudioChannel::kMic;

// A type-0 device whose product code makes it product kind 0.
void MakeKindZero(MixerRig& rig) {
  rig.sim().registers->SetProductCode(devsim::kRegisterCommand, 0x00);
}

// Until the first detection is done nothing is known of the device: the view shows no values of
// its own and no red (disabled) mute artwork, and the title names the program.
TEST(MixerStart, TheViewIsNeutralUntilTheFirstDetectionEnds) {
  for (bool plugged : {true, false}) {
    SCOPED_TRACE(plugged ? "plugged" : "unplugged");
    MixerRig rig(0);
    rig.SetPlugged(plugged);
    const MixerView before = rig.View();
    EXPECT_TRUE(before.detecting);
    EXPECT_EQ(before.title, "tonebox");
    EXPECT_FALSE(before.set_default_enabled);
    for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
      const mixer::ChannelControls& controls = before.Of(traits.channel);
      EXPECT_EQ(controls.image, traits.sounding_image);
      EXPECT_EQ(controls.disabled_image, 0);
      EXPECT_FALSE(controls.slider_enabled);
      EXPECT_FALSE(controls.slider_coloured);
      EXPECT_FALSE(controls.button_enabled);
    }
    rig.core->Start();
    EXPECT_FALSE(rig.View().detecting);
    EXPECT_NE(rig.View().title, "tonebox");
  }
}

TEST(MixerStart, WithoutDeviceShowsTheNoDeviceStateThenArrivalAppliesTheStoredSettings) {
  MixerRig rig(0);
  MakeKindZero(rig);
  rig.SetPlugged(false);
  rig.core->Start();

  MixerView view = rig.View();
  EXPECT_FALSE(rig.core->Model().device_present);
  EXPECT_EQ(view.title, "tonebox v1.165 (No device connected)");
  EXPECT_EQ(view.Of(kMic).position, 6);
  EXPECT_EQ(view.Of(kInput).position, 6);
  EXPECT_EQ(view.Of(kEarphone).position, 9);
  EXPECT_EQ(view.Of(kEarphone).image, 156);
  EXPECT_EQ(view.Of(kMic).image, 157);
  EXPECT_EQ(view.Of(kInput).image, 158);
  EXPECT_EQ(view.Of(kEarphone).check_state, 1);
  EXPECT_EQ(view.Of(kMic).check_state, 1);
  EXPECT_EQ(view.Of(kInput).check_state, 0);
  EXPECT_FALSE(view.Of(kInput).slider_enabled);
  EXPECT_FALSE(view.Of(kInput).button_enabled);
  EXPECT_FALSE(view.set_default_enabled);
  EXPECT_EQ(view.record_disable_state, 1);
  EXPECT_TRUE(view.lighting_default_checked);

  // The stored settings of an earlier run reach the device once it is plugged in.
  rig.store.WriteValue("", "AUX", 3);
  rig.store.WriteValue("", "HeadPhone", 20);
  rig.store.WriteValue("", "HeadPhonemute", 0);
  rig.SetPlugged(true);
  rig.core->OnDeviceArrival();

  view = rig.View();
  EXPECT_TRUE(rig.core->Model().device_present);
  EXPECT_EQ(view.title, "tonebox v1.165");
  EXPECT_EQ(view.Of(kInput).position, 3);
  EXPECT_EQ(view.Of(kEarphone).position, 20);
  EXPECT_EQ(view.Of(kMic).position, DeviceVolume(rig.sim(), kMic));  // the device's own
  EXPECT_EQ(DeviceVolume(rig.sim(), kInput), 3);
  EXPECT_EQ(DeviceVolume(rig.sim(), kEarphone), 20);
  EXPECT_EQ(DeviceMute(rig.sim(), kEarphone), 0);
  EXPECT_TRUE(view.Of(kInput).slider_enabled);
  EXPECT_TRUE(view.Of(kInput).button_enabled);
  EXPECT_TRUE(view.Of(kEarphone).slider_enabled);
  EXPECT_TRUE(view.set_default_enabled);

  // ... and later changes are kept.
  rig.core->OnSliderMoved(kMic, 11);
  EXPECT_EQ(rig.Stored("MIC"), 11u);
}

// What another program left on a register variant (types 0 and 5): each channel at a volume
// of its own, the microphone muted, the others sounding, the switch off.
void LeaveChannels(MixerRig& rig, int earphone, int mic, int input, uint8_t mic_muted) {
  devsim::SimRegisterAudio& registers = *rig.sim().registers;
  registers.SetRegister(devsim::kAudioRegEarphoneVolume, static_cast<uint8_t>(earphone));
  registers.SetRegister(devsim::kAudioRegMicVolume, static_cast<uint8_t>(mic));
  registers.SetRegister(devsim::kAudioRegInputVolume, static_cast<uint8_t>(input));
  registers.SetRegister(devsim::kAudioRegEarphoneMute, 0);
  registers.SetRegister(devsim::kAudioRegMicMute, mic_muted);
  registers.SetRegister(devsim::kAudioRegInputMute, 0);
  registers.SetRegister(devsim::kAudioRegSwitch, 0);
}

// Everything the simulated variant holds, as "name=value" lines.
std::string DeviceState(MixerRig& rig) {
  std::string state;
  for (const devsim::AudioCell& cell : rig.sim().Cells())
    state += cell.name + "=" + std::to_string(cell.value) + "\n";
  return state;
}

// A new user (nothing stored) opens the window: it shows what the device holds, stores that
// whole, and the device is left exactly as it was, on every variant whose stored settings the
// window applies.
TEST(MixerFirstRun, ShowsAndStoresWhatTheDeviceHoldsAndChangesNothing) {
  for (int type : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE("type " + std::to_string(type));
    MixerRig rig(type);
    if (type == 0) MakeKindZero(rig);
    // Types 0 and 5 keep their channels in the register file (type 4's has none).
    const bool register_channels = type == 0 || type == 5;
    if (register_channels) LeaveChannels(rig, 20, 5, 3, 1);
    const std::string before = DeviceState(rig);
    rig.core->Start();
    ASSERT_TRUE(rig.core->Model().device_present);
    EXPECT_EQ(DeviceState(rig), before);
    EXPECT_FALSE(rig.Stored("HDCP")) << "the switch the user never chose is not stored";

    if (type == 4) continue;  // its register file has no channels for the window to read
    const MixerView view = rig.View();
    for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
      SCOPED_TRACE(std::string(traits.volume_value));
      const int volume = DeviceVolume(rig.sim(), traits.channel);
      const int muted = DeviceMute(rig.sim(), traits.channel);
      if (volume >= 0) {
        EXPECT_EQ(view.Of(traits.channel).position, volume);
        EXPECT_EQ(rig.Stored(traits.volume_value), static_cast<uint32_t>(volume));
      }
      if (muted >= 0) {
        EXPECT_EQ(rig.core->Model().Mute(traits.channel), muted);
        EXPECT_EQ(view.Of(traits.channel).check_state, muted);
        EXPECT_EQ(rig.Stored(traits.mute_value), static_cast<uint32_t>(muted));
      }
    }
    if (register_channels) {
      EXPECT_EQ(view.Of(kEarphone).position, 20);
      EXPECT_EQ(view.Of(kEarphone).image, mixer::TraitsOf(kEarphone).sounding_image);
      EXPECT_TRUE(view.Of(kEarphone).slider_coloured);
      EXPECT_EQ(view.Of(kMic).image, mixer::TraitsOf(kMic).muted_image);
      EXPECT_FALSE(view.Of(kMic).slider_enabled);
    }
  }
}

// What the window stores and puts back after a re-plug is what the user chose in it, whole:
// a change another program made meanwhile gives way to all of it, not to part of it.
TEST(MixerFirstRun, ARePlugPutsBackTheWholeStoredChoice) {
  MixerRig rig(5);
  LeaveChannels(rig, 20, 5, 3, 1);
  rig.core->Start();
  rig.core->OnSliderMoved(kInput, 4);

  // tonebox-cli, while the window is open: other volumes, every channel unmuted.
  LeaveChannels(rig, 9, 6, 6, 0);
  rig.SetPlugged(false);
  rig.core->OnDeviceRemoval();
  rig.SetPlugged(true);
  rig.core->OnDeviceArrival();

  EXPECT_EQ(DeviceVolume(rig.sim(), kEarphone), 20);
  EXPECT_EQ(DeviceVolume(rig.sim(), kMic), 5);
  EXPECT_EQ(DeviceVolume(rig.sim(), kInput), 4);
  EXPECT_EQ(DeviceMute(rig.sim(), kMic), 1);
  EXPECT_EQ(DeviceMute(rig.sim(), kEarphone), 0);
  EXPECT_EQ(rig.View().Of(kEarphone).position, 20);
  EXPECT_EQ(rig.View().Of(kMic).image, mixer::TraitsOf(kMic).muted_image);
}

// Settings stored in part (by an earlier version that stored only what was moved) are applied;
// the rest is taken from the device, which keeps it, and stored beside them.
TEST(MixerFirstRun, PartlyStoredSettingsAreSentAndTheRestIsTakenFromTheDevice) {
  MixerRig rig(0);
  MakeKindZero(rig);
  LeaveChannels(rig, 20, 5, 3, 0);
  rig.store.WriteValue("", "HeadPhone", 11);
  rig.store.WriteValue("", "MICmute", 1);
  rig.store.WriteValue("", "HDCP", 1);
  rig.core->Start();

  EXPECT_EQ(DeviceVolume(rig.sim(), kEarphone), 11);
  EXPECT_EQ(DeviceMute(rig.sim(), kMic), 1);
  EXPECT_EQ(DeviceVolume(rig.sim(), kMic), 5);
  EXPECT_EQ(DeviceVolume(rig.sim(), kInput), 3);
  EXPECT_EQ(DeviceMute(rig.sim(), kInput), 0);
  EXPECT_EQ(rig.sim().registers->Register(devsim::kAudioRegSwitch), 1);
  EXPECT_EQ(rig.Stored("MIC"), 5u);
  EXPECT_EQ(rig.Stored("AUX"), 3u);
  EXPECT_EQ(rig.Stored("AUXmute"), 0u);
  EXPECT_EQ(rig.Stored("HeadPhonemute"), 0u);
  EXPECT_EQ(rig.Stored("HeadPhone"), 11u);
}

struct StoredInputCase {
  uint32_t stored;
  int position;
};

class StoredInputVolume : public testing::TestWithParam<StoredInputCase> {};

TEST_P(StoredInputVolume, IsUsedByItsLowByteAndAllOnesCountsAsAbsent) {
  MixerRig rig(0);
  MakeKindZero(rig);
  // An absent value leaves what the device holds.
  rig.sim().registers->SetRegister(devsim::kAudioRegInputVolume, 2);
  rig.store.WriteValue("", "AUX", GetParam().stored);
  rig.core->Start();
  EXPECT_EQ(rig.View().Of(kInput).position, GetParam().position);
  EXPECT_EQ(DeviceVolume(rig.sim(), kInput), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredInputVolume,
                         testing::Values(StoredInputCase{0xFFFFFFFF, 2}, StoredInputCase{0x105, 5},
                                         StoredInputCase{4, 4}));

TEST(MixerApplySettings, StoredSwitchOffIsSentAndChecksDefault) {
  MixerRig rig(0);
  rig.store.WriteValue("", "HDCP", 0);
  rig.core->Start();
  EXPECT_EQ(rig.sim().registers->Register(devsim::kAudioRegSwitch), 0);
  EXPECT_EQ(rig.View().record_disable_state, 0);
  EXPECT_TRUE(rig.View().lighting_default_checked);
}

TEST(MixerApplySettings, KindSixShowsTheDevicesOwnValuesAndIgnoresTheStoredOnes) {
  MixerRig rig(6);
  auto& mcu = *rig.sim().machine->mcu;
  mcu.SetRegister(devsim::kMcuAudioEarphoneVolume, 21);
  mcu.SetRegister(devsim::kMcuAudioMicVolume, 4);
  mcu.SetRegister(devsim::kMcuAudioInputVolume, 3);
  mcu.SetRegister(devsim::kMcuAudioEarphoneMute, 0);
  mcu.SetRegister(devsim::kMcuAudioMicMute, 1);
  mcu.SetRegister(devsim::kMcuAudioInputMute, 0);
  mcu.SetRegister(devsim::kMcuAudioSwitch, 0);
  for (const char* name : {"AUX", "MIC", "HeadPhone"}) rig.store.WriteValue("", name, 1);
  for (const char* name : {"AUXmute", "MICmute", "HeadPhonemute", "HDCP"})
    rig.store.WriteValue("", name, 0);
  rig.core->Start();

  const mixer::MixerModel model = rig.core->Model();
  EXPECT_EQ(model.product_kind, 6);
  EXPECT_EQ(model.view.Of(kEarphone).position, 21);
  EXPECT_EQ(model.view.Of(kMic).position, 4);
  EXPECT_EQ(model.view.Of(kInput).position, 3);
  EXPECT_EQ(model.Mute(kMic), 1);
  EXPECT_EQ(model.Mute(kEarphone), 0);
  EXPECT_EQ(model.view.Of(kMic).image, 138);
  EXPECT_EQ(model.view.Of(kEarphone).image, 135);
  EXPECT_EQ(mcu.Register(devsim::kMcuAudioEarphoneVolume), 21);  // nothing stored was sent
  EXPECT_EQ(mcu.Register(devsim::kMcuAudioSwitch), 1);
}

TEST(MixerApplySettings, KindSixMuteThatCannotBeReadKeepsTheWindowsFlag) {
  MixerRig rig(6);
  rig.sim().machine->mcu->SetRegister(devsim::kMcuAudioEarphoneMute, 1);
  rig.core->Start();
  ASSERT_EQ(rig.core->Model().Mute(kEarphone), 1);
  // The channel to the bridge is closed under the window: every read fails (and the variant's
  // failed read would say 0).
  rig.core->WithDevice(rig.core_waiter,
                       [&rig](mixer::MixerModel&, audio::AudioContext&) { rig.device->Release(); });
  rig.core->ApplySettings();
  const mixer::MixerModel model = rig.core->Model();
  EXPECT_EQ(model.Mute(kEarphone), 1);
  EXPECT_EQ(model.view.Of(kEarphone).check_state, 1);
  EXPECT_EQ(model.view.Of(kEarphone).position, 0);  // a volume that cannot be read starts at 0
}

TEST(MixerSetAsDefault, FileVolumeIsUsedOnTheAc97VariantButNotOnKindZero) {
  MixerRig ac97(2);
  ac97.WriteSettingCfg("Earphone_Volume=20\n");
  ac97.core->Start();
  ASSERT_EQ(ac97.core->Model().product_kind, 7);
  ac97.core->SetAsDefault();
  EXPECT_EQ(ac97.View().Of(kEarphone).position, 20);
  EXPECT_EQ(DeviceVolume(ac97.sim(), kEarphone), 20);
  EXPECT_EQ(ac97.Stored("HeadPhone"), 20u);

  MixerRig kind0(0);
  MakeKindZero(kind0);
  kind0.WriteSettingCfg("Earphone_Volume=20\n");
  kind0.core->Start();
  kind0.core->SetAsDefault();
  EXPECT_EQ(kind0.View().Of(kEarphone).position, 18);
  EXPECT_EQ(DeviceVolume(kind0.sim(), kEarphone), 18);
}

TEST(MixerSetAsDefault, ValueThatIsNoNumberKeepsTheBuiltInOne) {
  MixerRig rig(2);
  rig.WriteSettingCfg("MIC_Volume=abc\r\nInputAudio_Volume= 4x\n");
  rig.core->Start();
  rig.core->SetAsDefault();
  EXPECT_EQ(rig.View().Of(kMic).position, 6);
  EXPECT_EQ(rig.View().Of(kInput).position, 4);
  EXPECT_EQ(rig.View().Of(kEarphone).position, 15);
  EXPECT_EQ(DeviceVolume(rig.sim(), kMic), 6);
}

TEST(MixerSetAsDefault, WithAHeadsetOnKindZeroEveryChannelEndsUpSounding) {
  MixerRig rig(0);
  MakeKindZero(rig);
  rig.WriteSettingCfg("MIC_Mute=1\nEarphone_Mute=1\nInputAudio_Mute=1\n");
  rig.core->Start();
  rig.core->SetAsDefault();

  const mixer::MixerModel model = rig.core->Model();
  for (AudioChannel channel : {kInput, kEarphone, kMic}) {
    SCOPED_TRACE(static_cast<int>(channel));
    EXPECT_EQ(model.Mute(channel), 0);
    EXPECT_EQ(DeviceMute(rig.sim(), channel), 0);
    EXPECT_EQ(model.view.Of(channel).image, mixer::TraitsOf(channel).sounding_image);
    EXPECT_EQ(model.view.Of(channel).check_state, 0);
    EXPECT_EQ(rig.Stored(mixer::TraitsOf(channel).mute_value), 0u);
  }
  EXPECT_EQ(rig.Stored("AUX"), 2u);
  EXPECT_EQ(rig.Stored("MIC"), 8u);
  EXPECT_EQ(rig.Stored("HeadPhone"), 18u);
}

TEST(MixerSetAsDefault, WithoutAHeadsetTheHeadsetChannelsAreSentMuted) {
  MixerRig rig(0);
  MakeKindZero(rig);
  rig.sim().SetHeadset(0);
  rig.core->Start();
  rig.core->SetAsDefault();
  EXPECT_EQ(DeviceMute(rig.sim(), kEarphone), 1);
  EXPECT_EQ(DeviceMute(rig.sim(), kMic), 1);
  EXPECT_EQ(DeviceMute(rig.sim(), kInput), 0);
  EXPECT_EQ(rig.View().Of(kEarphone).check_state, 1);
}

TEST(MixerSetAsDefault, WithoutADeviceOnlyTheMuteFlagsChange) {
  MixerRig rig(0);
  rig.SetPlugged(false);
  rig.core->Start();
  rig.WriteSettingCfg("MIC_Mute=0\nEarphone_Mute=0\nInputAudio_Mute=1\nMIC_Volume=3\n");
  const MixerView before = rig.View();
  const size_t views = rig.sink.count();
  rig.core->SetAsDefault();

  const mixer::MixerModel model = rig.core->Model();
  EXPECT_EQ(model.Mute(kMic), 0);
  EXPECT_EQ(model.Mute(kEarphone), 0);
  EXPECT_EQ(model.Mute(kInput), 1);
  EXPECT_EQ(model.view, before);
  EXPECT_EQ(rig.sink.count(), views);
  EXPECT_EQ(rig.store.size(), 0u);
}

// Editors on Windows start a UTF-8 file with a byte order mark; the first key still counts.
TEST(MixerSetAsDefault, AByteOrderMarkDoesNotHideTheFirstKey) {
  MixerRig rig(2);
  rig.WriteSettingCfg("\xEF\xBB\xBFMIC_Volume=9\r\nEarphone_Volume=12\r\n");
  rig.core->Start();
  rig.core->SetAsDefault();
  EXPECT_EQ(rig.View().Of(kMic).position, 9);
  EXPECT_EQ(rig.View().Of(kEarphone).position, 12);
}

TEST(MixerSetAsDefault, TheFileIsReadAgainEachTimeAndMergedIntoWhatWasRead) {
  MixerRig rig(2);
  rig.core->Start();
  rig.WriteSettingCfg("MIC_Volume=9\nEarphone_Volume=12\n");
  rig.core->SetAsDefault();
  EXPECT_EQ(rig.View().Of(kMic).position, 9);
  rig.WriteSettingCfg("MIC_Volume=10\n");
  rig.core->SetAsDefault();
  EXPECT_EQ(rig.View().Of(kMic).position, 10);
  EXPECT_EQ(rig.View().Of(kEarphone).position, 12);  // kept from the first reading
}

TEST(MixerHandlers, MuteButtonInvertsSendsAndStoresTheFlag) {
  MixerRig rig(0);
  MakeKindZero(rig);
  rig.store.WriteValue("", "HeadPhonemute", 0);
  rig.core->Start();
  ASSERT_TRUE(rig.View().Of(kEarphone).slider_enabled);

  rig.core->OnMuteButton(kEarphone);
  MixerView view = rig.View();
  EXPECT_FALSE(view.Of(kEarphone).slider_enabled);
  EXPECT_FALSE(view.Of(kEarphone).slider_coloured);
  EXPECT_EQ(view.Of(kEarphone).image, 136);
  EXPECT_EQ(view.Of(kEarphone).disabled_image, 156);
  EXPECT_EQ(rig.Stored("HeadPhonemute"), 1u);
  EXPECT_EQ(DeviceMute(rig.sim(), kEarphone), 1);

  rig.core->OnMuteButton(kEarphone);
  view = rig.View();
  EXPECT_TRUE(view.Of(kEarphone).slider_enabled);
  EXPECT_TRUE(view.Of(kEarphone).slider_coloured);
  EXPECT_EQ(view.Of(kEarphone).image, 135);
  EXPECT_EQ(rig.Stored("HeadPhonemute"), 0u);
}

// A slider move or mute click whose send the device refuses (or that meets a pulled cable)
// leaves the control showing what the device holds, not the value that never arrived. The
// fault is put on the first exchange after the start, counted in a run without faults.
TEST(MixerHandlers, AFailedSendLeavesTheControlShowingWhatTheDeviceHolds) {
  for (int type : {0, 1, 2, 3, 5, 6}) {  // type 4's register file has no volume channels
    for (devsim::FaultKind kind : {devsim::FaultKind::kRefuse, devsim::FaultKind::kDisconnect}) {
      for (bool slider : {true, false}) {
        SCOPED_TRACE("type " + std::to_string(type) + (slider ? " slider" : " mute") +
                     (kind == devsim::FaultKind::kRefuse ? " refused" : " unplugged"));
        uint64_t started = 0;
        {
          MixerRig dry(type);
          dry.core->Start();
          started = dry.session->ExchangeCount();
        }
        MixerRig rig(type, {{kind, started + 1}});
        rig.core->Start();
        ASSERT_EQ(rig.session->ExchangeCount(), started);
        const MixerView before = rig.View();
        const int position = before.Of(kMic).position;
        const uint8_t muted = rig.core->Model().Mute(kMic);
        const size_t views_before = rig.sink.count();
        if (slider) {
          rig.core->OnSliderMoved(kMic, position == 3 ? 4 : 3);
        } else {
          rig.core->OnMuteButton(kMic);
        }
        ASSERT_GT(rig.session->ExchangeCount(), started) << "the handler reached the device";
        // What the device holds, where the window can read it back and the test can look into
        // it; else (a device that is gone) what the window showed before.
        const bool readable = kind == devsim::FaultKind::kRefuse;
        const int device_volume = readable ? DeviceVolume(rig.sim(), kMic) : -1;
        const int device_mute = readable ? DeviceMute(rig.sim(), kMic) : -1;
        const int held_volume = device_volume >= 0 ? device_volume : position;
        const int held_mute = device_mute >= 0 ? device_mute : muted;
        const MixerView after = rig.View();
        EXPECT_EQ(after.Of(kMic).position, held_volume);
        if (slider && device_volume >= 0) {
          // A refused send leaves the old value or brings the new one, never other data.
          EXPECT_TRUE(device_volume == position || device_volume == (position == 3 ? 4 : 3))
              << "the device holds " << device_volume;
        }
        EXPECT_EQ(rig.core->Model().Mute(kMic), held_mute);
        if (held_mute == muted) {
          EXPECT_EQ(after.Of(kMic).image, before.Of(kMic).image);
        }
        if (const std::optional<uint32_t> stored = rig.Stored(slider ? "MIC" : "MICmute")) {
          EXPECT_EQ(*stored, static_cast<uint32_t>(slider ? held_volume : held_mute));
        }
        // A dragged slider is told its position again even when the model's value is back
        // where it was.
        if (slider) {
          EXPECT_GT(rig.sink.count(), views_before);
        }
      }
    }
  }
}

TEST(MixerHandlers, SliderMoveSendsTheLowByteAndStoresThePosition) {
  MixerRig rig(6);
  rig.core->Start();
  rig.core->OnSliderMoved(kMic, 12);
  EXPECT_EQ(DeviceVolume(rig.sim(), kMic), 12);
  EXPECT_EQ(rig.Stored("MIC"), 12u);
  EXPECT_EQ(rig.View().Of(kMic).position, 12);
}

TEST(MixerHandlers, HiddenMuteCheckBoxesSendAndStoreTheirStateWithoutTheFlag) {
  MixerRig rig(0);
  rig.store.WriteValue("", "AUXmute", 0);
  rig.core->Start();
  ASSERT_TRUE(rig.View().Of(kInput).slider_enabled);
  rig.core->OnMuteCheckBox(kInput, 1);
  EXPECT_FALSE(rig.View().Of(kInput).slider_enabled);
  EXPECT_EQ(DeviceMute(rig.sim(), kInput), 1);
  EXPECT_EQ(rig.Stored("AUXmute"), 1u);
  EXPECT_EQ(rig.core->Model().Mute(kInput), 0);

  rig.core->OnMuteCheckBox(kMic, 1);
  EXPECT_EQ(DeviceMute(rig.sim(), kMic), 1);
  EXPECT_EQ(rig.Stored("MICmute"), 1u);
}

TEST(MixerHandlers, SwitchControlsSendTheFlagAndStoreTheChoice) {
  // Type 1 has no switch: the choice is stored all the same.
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    MixerRig rig(type);
    rig.core->Start();
    rig.core->OnLightingDefault();
    EXPECT_EQ(rig.Stored("HDCP"), 0u);
    EXPECT_TRUE(rig.View().lighting_default_checked);
    if (type == 0) {
      EXPECT_EQ(rig.sim().registers->Register(devsim::kAudioRegSwitch), 0);
    }
    rig.core->OnLightingGlowLink();
    EXPECT_EQ(rig.Stored("HDCP"), 1u);
    rig.core->OnRecordDisable(0);
    EXPECT_EQ(rig.Stored("HDCP"), 0u);
    if (type == 0) {
      EXPECT_EQ(rig.sim().registers->Register(devsim::kAudioRegSwitch), 0);
    }
  }
}

TEST(MixerHandlers, ExitSendsTheNoticeOnlyToTheHidBridge) {
  MixerRig rig(6);
  rig.core->Start();
  rig.core->OnExit();
  const auto written = rig.sim().mcu_audio->WrittenRegisters();
  EXPECT_EQ(written.back(), devsim::kMcuAudioExitNotice);
  // The key is closed: nothing more is stored.
  rig.core->OnSliderMoved(kMic, 2);
  EXPECT_NE(rig.Stored("MIC"), 2u);
}

TEST(MixerDeviceChange, RemovalWhileTheDeviceStillAnswersChangesNothing) {
  MixerRig rig(0);
  rig.core->Start();
  const MixerView before = rig.View();
  const uint64_t started = rig.clock->NowMs();
  rig.core->OnDeviceRemoval();
  EXPECT_GE(rig.clock->NowMs() - started, 1000u);
  EXPECT_TRUE(rig.core->Model().device_present);
  EXPECT_EQ(rig.View(), before);
}

TEST(MixerDeviceChange, RemovalOfTheDeviceDisablesEveryAudioControl) {
  MixerRig rig(0);
  rig.core->Start();
  rig.SetPlugged(false);
  rig.core->OnDeviceRemoval();
  const MixerView view = rig.View();
  EXPECT_FALSE(rig.core->Model().device_present);
  EXPECT_EQ(view.title, "tonebox v1.165 (No device connected)");
  EXPECT_FALSE(view.set_default_enabled);
  for (const mixer::ChannelTraits& traits : mixer::kChannelTraits) {
    const mixer::ChannelControls& controls = view.Of(traits.channel);
    EXPECT_FALSE(controls.slider_enabled);
    EXPECT_FALSE(controls.slider_coloured);
    EXPECT_FALSE(controls.button_enabled);
    EXPECT_EQ(controls.image, traits.disabled_image);
  }
}

TEST(MixerSimulatedDevice, ChangesAreWrittenThroughToTheStateFolder) {
  MixerRig rig(0);
  rig.core->Start();
  rig.core->OnSliderMoved(kEarphone, 23);

  devsim::SimAudioMachine fresh(0);
  std::string error;
  ASSERT_TRUE(devsim::SimAudioStateFile(rig.sim_dir()).Load(fresh, error)) << error;
  EXPECT_EQ(DeviceVolume(fresh, kEarphone), 23);
}

TEST(MixerSimulatedDevice, ChangesOfAnotherProgramAreTakenUp) {
  MixerRig rig(0);
  rig.core->Start();
  devsim::SimAudioMachine other(0);
  devsim::SimAudioStateFile file(rig.sim_dir());
  std::string error;
  ASSERT_TRUE(file.Load(other, error));
  other.SetHeadset(0);
  ASSERT_TRUE(file.Save(other, error)) << error;

  rig.core->WithDevice(rig.core_waiter, [](mixer::MixerModel&, audio::AudioContext&) {});
  EXPECT_EQ(rig.sim().registers->Register(devsim::kAudioRegHeadset), 0);
}

}  // namespace
}  // namespace tonebox_test
