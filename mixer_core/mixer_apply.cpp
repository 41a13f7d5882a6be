// The settings application and "Set as default".
#include "audio/audio_detect.h"
#include "audio/audio_switch.h"
#include "mixer_core/device_ops.h"
#include "mixer_core/mixer_core.h"

namespace mixer {
namespace {

using audio::AudioChannel;

// The product kind whose settings are the device's own: the stored values are not used.
constexpr int32_t kDeviceKeepsSettingsKind = 6;

uint8_t Byte(int volume) {
  return static_cast<uint8_t>(volume & 0xFF);
}

}  // namespace

void MixerCore::ApplySettings() {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  ApplySettingsHeld();
}

void MixerCore::ApplySettingsHeld() {
  model_.product_kind = audio::TAVRO_Audio_Get_Product_Kind(Audio());
  Volumes volumes;
  uint8_t switch_flag = 1;
  LoadStartValues(volumes, switch_flag);
  if (model_.product_kind != kDeviceKeepsSettingsKind) {
    ReadStoredValues(volumes, switch_flag);
    SendSettings(volumes);
  }
  ShowSettings(volumes);
  Publish();

  // One status byte serves the presence checks; it starts as the earphone volume, so a variant
  // without a headset read keeps its headset rows.
  uint8_t status = Byte(volumes.earphone);
  ReadStatusInto(Audio(), PresenceStatus::kHeadset, status);
  ShowHeadsetPresence(status);
  model_.view.set_default_enabled = true;
  ReadStatusInto(Audio(), PresenceStatus::kInput, status);
  ShowInputPresence(status);
  ApplySwitch(switch_flag);
}

void MixerCore::LoadStartValues(Volumes& volumes, uint8_t& switch_flag) {
  switch_flag = 1;
  if (const std::optional<Volumes> start = KindStartVolumes(model_.product_kind)) {
    volumes = *start;
    return;
  }
  // The device's own values; a volume that cannot be read starts at 0, a mute that cannot be
  // read keeps the window's flag.
  volumes.input = ReadVolume(Audio(), AudioChannel::kInput).value_or(0);
  volumes.mic = ReadVolume(Audio(), AudioChannel::kMic).value_or(0);
  volumes.earphone = ReadVolume(Audio(), AudioChannel::kEarphone).value_or(0);
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone}) {
    if (const std::optional<uint8_t> muted = ReadMute(Audio(), channel))
      model_.Mute(channel) = FlagOf(*muted);
  }
}

void MixerCore::ReadStoredValues(Volumes& volumes, uint8_t& switch_flag) {
  if (const auto value = key_.Read(TraitsOf(AudioChannel::kInput).volume_value))
    volumes.input = VolumeOf(*value);
  if (const auto value = key_.Read(TraitsOf(AudioChannel::kMic).volume_value))
    volumes.mic = VolumeOf(*value);
  if (const auto value = key_.Read(TraitsOf(AudioChannel::kEarphone).volume_value))
    volumes.earphone = VolumeOf(*value);
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone}) {
    if (const auto value = key_.Read(TraitsOf(channel).mute_value))
      model_.Mute(channel) = FlagOf(*value);
  }
  if (const auto value = key_.Read(kSwitchValue)) switch_flag = FlagOf(*value);
}

void MixerCore::SendSettings(const Volumes& volumes) {
  for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic, AudioChannel::kInput})
    SendMute(Audio(), channel, model_.Mute(channel));
  SendVolume(Audio(), AudioChannel::kMic, Byte(volumes.mic));
  SendVolume(Audio(), AudioChannel::kInput, Byte(volumes.input));
  SendVolume(Audio(), AudioChannel::kEarphone, Byte(volumes.earphone));
}

void MixerCore::ShowSettings(const Volumes& volumes) {
  for (const ChannelTraits& traits : kChannelTraits) {
    ChannelControls& controls = model_.Controls(traits.channel);
    const bool muted = model_.Mute(traits.channel) != 0;
    controls.check_state = muted ? 1 : 0;
    ShowMuteImages(controls, traits, muted);
    ColourSlider(controls, muted);
    if (traits.channel == AudioChannel::kMic) controls.slider_enabled = !muted;
    if (traits.channel == AudioChannel::kInput && muted) controls.slider_enabled = false;
  }
  MixerView& view = model_.view;
  SetPosition(view.Of(AudioChannel::kMic), TraitsOf(AudioChannel::kMic), volumes.mic);
  SetPosition(view.Of(AudioChannel::kEarphone), TraitsOf(AudioChannel::kEarphone),
              volumes.earphone);
  SetPosition(view.Of(AudioChannel::kInput), TraitsOf(AudioChannel::kInput), volumes.input);
}

void MixerCore::ShowHeadsetPresence(uint8_t status) {
  for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic}) {
    ChannelControls& controls = model_.Controls(channel);
    if (status != 0) {
      controls.check_enabled = true;
      controls.button_enabled = true;
      if (model_.Mute(channel) == 0) controls.slider_enabled = true;
    } else {
      controls.slider_coloured = false;
      controls.check_enabled = false;
      controls.button_enabled = false;
      controls.slider_enabled = false;
      ShowDisabledImages(controls, TraitsOf(channel));
    }
  }
}

void MixerCore::ShowInputPresence(uint8_t status) {
  ChannelControls& input = model_.Controls(AudioChannel::kInput);
  if (status != 0) {
    input.button_enabled = true;
    if (model_.Mute(AudioChannel::kInput) == 0) input.slider_enabled = true;
    return;
  }
  ReadStatusInto(Audio(), PresenceStatus::kController, status);
  if (status != 0) return;
  input.slider_coloured = false;
  input.button_enabled = false;
  input.slider_enabled = false;
  ShowDisabledImages(input, TraitsOf(AudioChannel::kInput));
}

void MixerCore::ApplySwitch(uint8_t switch_flag) {
  audio::TAVRO_Audio_Set_HDCP(Audio(), switch_flag);
  model_.view.record_disable_state = switch_flag;
  model_.view.lighting_glowlink_checked = switch_flag == 1;
  model_.view.lighting_default_checked = switch_flag != 1;
}

void MixerCore::SetAsDefault() {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  MergeSettingFile(setting_directory_, setting_table_);
  const DefaultValues defaults = DefaultsFrom(setting_table_);
  model_.Mute(AudioChannel::kMic) = defaults.mic_mute;
  model_.Mute(AudioChannel::kInput) = defaults.input_mute;
  model_.Mute(AudioChannel::kEarphone) = defaults.earphone_mute;
  if (!model_.device_present) return;

  const Volumes volumes = KindDefaultVolumes(model_.product_kind).value_or(defaults.volumes);
  MixerView& view = model_.view;
  SetPosition(view.Of(AudioChannel::kMic), TraitsOf(AudioChannel::kMic), volumes.mic);
  SetPosition(view.Of(AudioChannel::kInput), TraitsOf(AudioChannel::kInput), volumes.input);
  SetPosition(view.Of(AudioChannel::kEarphone), TraitsOf(AudioChannel::kEarphone),
              volumes.earphone);

  uint8_t headset = 0;
  ReadStatusInto(Audio(), PresenceStatus::kHeadset, headset);
  if (headset != 0) ShowDefaultsWithHeadset();
  ShowDefaultsWithInput();
  if (model_.product_kind != kDeviceKeepsSettingsKind) {
    ReadStatusInto(Audio(), PresenceStatus::kHeadset, headset);
    ForceDefaultMutes(headset);
  }
  SendVolume(Audio(), AudioChannel::kMic, Byte(volumes.mic));
  SendVolume(Audio(), AudioChannel::kInput, Byte(volumes.input));
  SendVolume(Audio(), AudioChannel::kEarphone, Byte(volumes.earphone));
  StoreDefaults();
}

void MixerCore::ShowDefaultsWithHeadset() {
  for (AudioChannel channel : {AudioChannel::kMic, AudioChannel::kEarphone}) {
    SendMute(Audio(), channel, model_.Mute(channel));
  }
  for (AudioChannel channel : {AudioChannel::kMic, AudioChannel::kEarphone}) {
    const bool muted = model_.Mute(channel) != 0;
    ShowMuteImages(model_.Controls(channel), TraitsOf(channel), muted);
    FollowMute(model_.Controls(channel), muted);
  }
}

void MixerCore::ShowDefaultsWithInput() {
  // This byte starts as the earphone mute: a variant without input and controller reads
  // treats a muted earphone as input present.
  uint8_t status = model_.Mute(AudioChannel::kEarphone);
  ReadStatusInto(Audio(), PresenceStatus::kInput, status);
  if (status == 0) ReadStatusInto(Audio(), PresenceStatus::kController, status);
  if (status == 0) return;
  const bool muted = model_.Mute(AudioChannel::kInput) != 0;
  ChannelControls& input = model_.Controls(AudioChannel::kInput);
  ShowMuteImages(input, TraitsOf(AudioChannel::kInput), muted);
  FollowMute(input, muted);
  SendMute(Audio(), AudioChannel::kInput, model_.Mute(AudioChannel::kInput));
}

void MixerCore::ForceDefaultMutes(uint8_t headset_status) {
  // With a headset the headset channels sound; without one they are sent muted.
  const uint8_t force = headset_status != 0 ? 0 : 1;
  if (force == 0) {
    model_.Mute(AudioChannel::kMic) = 0;
    model_.Mute(AudioChannel::kEarphone) = 0;
  }
  for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic}) {
    ChannelControls& controls = model_.Controls(channel);
    controls.check_state = force;
    ShowMuteImages(controls, TraitsOf(channel), force != 0);
  }
  ChannelControls& input = model_.Controls(AudioChannel::kInput);
  input.check_state = 0;
  model_.Mute(AudioChannel::kInput) = 0;
  ShowMuteImages(input, TraitsOf(AudioChannel::kInput), false);
  SendMute(Audio(), AudioChannel::kMic, force);
  SendMute(Audio(), AudioChannel::kEarphone, force);
  SendMute(Audio(), AudioChannel::kInput, 0);
}

void MixerCore::StoreDefaults() {
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone}) {
    key_.Write(TraitsOf(channel).volume_value,
               static_cast<uint32_t>(model_.Controls(channel).position));
  }
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone})
    key_.Write(TraitsOf(channel).mute_value, model_.Mute(channel));
}

}  // namespace mixer
