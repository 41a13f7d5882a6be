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

// Keeps the low eight bits, the form in which volumes go to the device: 9 stays 9, while 300 would
// become 44.
uint8_t Byte(int volume) {
  return static_cast<uint8_t>(volume & 0xFF);
}

// A channel's volume of `volumes`.
int& VolumeFor(Volumes& volumes, AudioChannel channel) {
  return channel == AudioChannel::kInput ? volumes.input
         : channel == AudioChannel::kMic ? volumes.mic
                                         : volumes.earphone;
}
int VolumeFor(const Volumes& volumes, AudioChannel channel) {
  return channel == AudioChannel::kInput ? volumes.input
         : channel == AudioChannel::kMic ? volumes.mic
                                         : volumes.earphone;
}

}  // namespace

// Applies the settings in a hold of its own. Without the device nothing is read or sent; the
// change is marked as missed, and a later CatchUp shows what the device holds.
void MixerCore::ApplySettings() {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  ApplySettingsHeld();
}

// The caller must already have the hold, as StartHeld and Redetect do. The product kind is read
// first because it decides where the values come from. The settings are then shown and published,
// and the presence reads after that adjust which rows are enabled.
void MixerCore::ApplySettingsHeld() {
  model_.product_kind = audio::TAVRO_Audio_Get_Product_Kind(Audio());
  Volumes volumes;
  // Stands when no switch value was read from the store: the kind that keeps its own settings is
  // then sent 1, while for the others 1 is only shown.
  uint8_t switch_flag = 1;
  // The switch goes to the device only when the user chose it in the window (or the product
  // takes it at every start).
  bool send_switch = true;
  if (model_.product_kind == kDeviceKeepsSettingsKind) {
    LoadDeviceValues(volumes);
  } else {
    const StoredChannels stored = ReadStoredValues(volumes, switch_flag);
    // `stored` keeps naming only what the store held, so values this step reads from the device
    // are not sent back to it by the next one.
    FillUnstoredValues(stored, volumes);
    SendStoredValues(stored, volumes);
    send_switch = stored.switch_flag;
  }
  ShowSettings(volumes);
  Publish();

  // One status byte serves the presence checks; it starts as the earphone volume, so a variant
  // without a headset read keeps its headset rows.
  uint8_t status = Byte(volumes.earphone);
  // With an earphone volume of 9 and a failed read the byte stays 9, and the headset rows count as
  // present.
  ReadStatusInto(Audio(), PresenceStatus::kHeadset, status);
  ShowHeadsetPresence(status);
  model_.view.set_default_enabled = true;
  // A failed read leaves the headset's answer in the byte, so with a headset present the input
  // then counts as present too.
  ReadStatusInto(Audio(), PresenceStatus::kInput, status);
  ShowInputPresence(status);
  ApplySwitch(switch_flag, send_switch);
}

// Fills the volumes and mute flags from the device alone; the store is neither read nor written.
void MixerCore::LoadDeviceValues(Volumes& volumes) {
  // A volume that cannot be read starts at 0, a mute that cannot be read keeps the window's
  // flag.
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone})
    VolumeFor(volumes, channel) = ReadVolume(Audio(), channel).value_or(0);
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone}) {
    if (const std::optional<uint8_t> muted = ReadMute(Audio(), channel))
      model_.Mute(channel) = FlagOf(*muted);
  }
}

// Copies what the store holds into the volumes, the mute flags and the switch flag, and returns
// marks for the values it found. An absent value leaves its target as the caller set it, so the
// marks are the only way to tell a chosen value from a starting one.
MixerCore::StoredChannels MixerCore::ReadStoredValues(Volumes& volumes, uint8_t& switch_flag) {
  StoredChannels stored;
  for (const ChannelTraits& traits : kChannelTraits) {
    if (const auto value = key_.Read(traits.volume_value)) {
      VolumeFor(volumes, traits.channel) = VolumeOf(*value);
      stored.Volume(traits.channel) = true;
    }
  }
  for (const ChannelTraits& traits : kChannelTraits) {
    if (const auto value = key_.Read(traits.mute_value)) {
      model_.Mute(traits.channel) = FlagOf(*value);
      stored.Mute(traits.channel) = true;
    }
  }
  if (const auto value = key_.Read(kSwitchValue)) {
    switch_flag = FlagOf(*value);
    stored.switch_flag = true;
  }
  return stored;
}

void MixerCore::FillUnstoredValues(const StoredChannels& stored, Volumes& volumes) {
  // What the user has not chosen in the window is what the device holds: it is shown and
  // stored, so that the stored settings are whole and opening the window changes nothing on
  // the device. A value that cannot be read is neither sent nor stored; its control shows the
  // product's start volume, or the window's mute flag.
  const Volumes fallback = KindStartVolumes(model_.product_kind).value_or(Volumes{});
  // Volume and mute are decided separately. With only the mic's volume stored, the mic's mute and
  // both values of the other channels are asked of the device.
  for (const ChannelTraits& traits : kChannelTraits) {
    if (!stored.Volume(traits.channel)) {
      const std::optional<uint8_t> held = ReadVolume(Audio(), traits.channel);
      // A reading of 7 is shown and stored as 7. After a failed read the fallback is only shown,
      // so the value still counts as unstored the next time settings are applied.
      VolumeFor(volumes, traits.channel) = held ? *held : VolumeFor(fallback, traits.channel);
      if (held) key_.Write(traits.volume_value, *held);
    }
    if (!stored.Mute(traits.channel)) {
      const std::optional<uint8_t> held = ReadMute(Audio(), traits.channel);
      if (!held) continue;
      model_.Mute(traits.channel) = FlagOf(*held);
      key_.Write(traits.mute_value, FlagOf(*held));
    }
  }
}

// Sends just the values marked as stored, and the mutes of the three channels go out before the
// first volume.
void MixerCore::SendStoredValues(const StoredChannels& stored, const Volumes& volumes) {
  for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic, AudioChannel::kInput}) {
    if (stored.Mute(channel)) SendMute(Audio(), channel, model_.Mute(channel));
  }
  for (AudioChannel channel : {AudioChannel::kMic, AudioChannel::kInput, AudioChannel::kEarphone}) {
    if (stored.Volume(channel)) SendVolume(Audio(), channel, Byte(VolumeFor(volumes, channel)));
  }
}

// Brings the controls in line with the mute flags and the given volumes without touching the
// device. It knows nothing of what is plugged in, so the presence steps must come after it.
void MixerCore::ShowSettings(const Volumes& volumes) {
  for (const ChannelTraits& traits : kChannelTraits) {
    ChannelControls& controls = model_.Controls(traits.channel);
    const bool muted = model_.Mute(traits.channel) != 0;
    controls.check_state = muted ? 1 : 0;
    ShowMuteImages(controls, traits, muted);
    ColourSlider(controls, muted);
    // The mic's slider follows its mute both ways, the input's slider can only be disabled here,
    // and the earphone's keeps its state.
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
      // Presence does not lift a mute: a muted channel gets its check box and button back, while
      // its slider stays as it was.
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
  // Without an input, a controller is enough to leave the row as it is. The byte is 0 at this
  // point, so a failed read counts as no controller.
  ReadStatusInto(Audio(), PresenceStatus::kController, status);
  if (status != 0) return;
  input.slider_coloured = false;
  input.button_enabled = false;
  input.slider_enabled = false;
  ShowDisabledImages(input, TraitsOf(AudioChannel::kInput));
}

// The view follows the flag even when nothing is sent. A flag of 1 selects GlowLink, another value
// the default lighting.
void MixerCore::ApplySwitch(uint8_t switch_flag, bool send) {
  if (send) audio::TAVRO_Audio_Set_HDCP(Audio(), switch_flag);
  model_.view.record_disable_state = switch_flag;
  model_.view.lighting_glowlink_checked = switch_flag == 1;
  model_.view.lighting_default_checked = switch_flag != 1;
}

// Loads the defaults, shows them, sends them and stores them last. StoreDefaults reads the slider
// positions and mute flags back from the model, so the steps that settle those have to run before
// it.
void MixerCore::SetAsDefault() {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  MergeSettingFile(setting_directory_, setting_table_);
  const DefaultValues defaults = DefaultsFrom(setting_table_);
  model_.Mute(AudioChannel::kMic) = defaults.mic_mute;
  model_.Mute(AudioChannel::kInput) = defaults.input_mute;
  model_.Mute(AudioChannel::kEarphone) = defaults.earphone_mute;
  // Without a device the new mute flags stay in the model, and nothing is shown, sent or stored.
  if (!model_.device_present) return;

  // Volumes given for the product kind win over those of the setting table; the mutes above come
  // from the table whatever the kind.
  const Volumes volumes = KindDefaultVolumes(model_.product_kind).value_or(defaults.volumes);
  MixerView& view = model_.view;
  SetPosition(view.Of(AudioChannel::kMic), TraitsOf(AudioChannel::kMic), volumes.mic);
  SetPosition(view.Of(AudioChannel::kInput), TraitsOf(AudioChannel::kInput), volumes.input);
  SetPosition(view.Of(AudioChannel::kEarphone), TraitsOf(AudioChannel::kEarphone),
              volumes.earphone);

  uint8_t headset = 0;
  ReadStatusInto(Audio(), PresenceStatus::kHeadset, headset);
  // The byte started at 0, so a failed read counts as no headset and the default mutes of the
  // headset channels are not sent here.
  if (headset != 0) ShowDefaultsWithHeadset();
  ShowDefaultsWithInput();
  // For these kinds the mutes set so far are overruled. If the second read fails, the byte keeps
  // the first answer.
  if (model_.product_kind != kDeviceKeepsSettingsKind) {
    ReadStatusInto(Audio(), PresenceStatus::kHeadset, headset);
    ForceDefaultMutes(headset);
  }
  SendVolume(Audio(), AudioChannel::kMic, Byte(volumes.mic));
  SendVolume(Audio(), AudioChannel::kInput, Byte(volumes.input));
  SendVolume(Audio(), AudioChannel::kEarphone, Byte(volumes.earphone));
  StoreDefaults();
}

// Sends both mutes before the look of either row changes. The mutes sent are the defaults, which
// ForceDefaultMutes may still replace.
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
  // The controller is asked only when no input is reported. If neither is there, the input's mute
  // is neither shown nor sent by this step.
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
  // Only the unmuted case changes the flags. Without a headset both channels are shown and sent as
  // muted, but the flags keep the defaults, and those are what StoreDefaults writes.
  if (force == 0) {
    model_.Mute(AudioChannel::kMic) = 0;
    model_.Mute(AudioChannel::kEarphone) = 0;
  }
  for (AudioChannel channel : {AudioChannel::kEarphone, AudioChannel::kMic}) {
    ChannelControls& controls = model_.Controls(channel);
    controls.check_state = force;
    ShowMuteImages(controls, TraitsOf(channel), force != 0);
  }
  // The input ends up unmuted here, whatever the setting table said and whether or not an input is
  // present.
  ChannelControls& input = model_.Controls(AudioChannel::kInput);
  input.check_state = 0;
  model_.Mute(AudioChannel::kInput) = 0;
  ShowMuteImages(input, TraitsOf(AudioChannel::kInput), false);
  SendMute(Audio(), AudioChannel::kMic, force);
  SendMute(Audio(), AudioChannel::kEarphone, force);
  SendMute(Audio(), AudioChannel::kInput, 0);
}

// Takes the volumes from the slider positions and the mutes from the model's flags, not from the
// setting table, so changes made on the way are stored as well.
void MixerCore::StoreDefaults() {
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone}) {
    key_.Write(TraitsOf(channel).volume_value,
               static_cast<uint32_t>(model_.Controls(channel).position));
  }
  for (AudioChannel channel : {AudioChannel::kInput, AudioChannel::kMic, AudioChannel::kEarphone})
    key_.Write(TraitsOf(channel).mute_value, model_.Mute(channel));
}

}  // namespace mixer
