/*
 * Turns control events and device notices into changes of one shared model, calls on the audio
 * device and writes to the settings key. A handler opens with a Hold, which takes the lock,
 * brackets the device work and, on the way out, sends the view to the sink if it differs from the
 * last one sent. The control handlers update the model and write the key with or without a device;
 * only the device call depends on device_present. Start and OnDeviceArrival open the key once
 * detection succeeds, before the settings are applied.
 */
#include "mixer_ui/mixer_core.h"

#include <algorithm>

#include "audio/audio_detect.h"
#include "audio/audio_switch.h"
#include "mixer_ui/device_ops.h"

namespace mixer {
namespace {

using audio::AudioChannel;

// The wait between a removal notice and the re-detection, so the system has let go of the
// device that left.
constexpr uint32_t kRemovalSettleMs = 1000;

// The product kind whose device takes an exit notice.
constexpr int32_t kHidBridgeKind = 6;

}  // namespace

// The initialiser list takes the lock before BeforeOperation runs. The mutex is not recursive, so
// code running under a Hold must not create another one or call Model().
MixerCore::Hold::Hold(MixerCore& core) : core_(core), lock_(core.mutex_) {
  core_.device_.BeforeOperation();
}

// The lock member is destroyed after this body, so AfterOperation and the sink's Show both still
// run under the lock. A sink that called back into the core from Show on the same thread would
// deadlock.
MixerCore::Hold::~Hold() {
  core_.device_.AfterOperation();
  core_.Publish();
}

// published_ starts as a copy of the model's view, so the first Publish sends nothing until
// something has changed. This relies on model_ being declared before published_.
MixerCore::MixerCore(MixerCoreParts parts)
    : device_(parts.device),
      key_(parts.store),
      waiter_(parts.waiter),
      sink_(parts.sink),
      setting_directory_(std::move(parts.setting_directory)),
      published_(model_.view) {}

void MixerCore::Publish() {
  if (model_.view == published_) return;
  published_ = model_.view;
  sink_.Show(published_);
}

// Takes the bare lock rather than a Hold, so reading the state triggers no device steps and no
// publishing.
MixerModel MixerCore::Model() {
  std::lock_guard lock(mutex_);
  return model_;
}

void MixerCore::WithDevice(const std::function<void(MixerModel&, audio::AudioContext&)>& work) {
  Hold hold(*this);
  work(model_, Audio());
}

bool MixerCore::Detect() {
  return device_.Detect();
}

void MixerCore::EnableInputRow() {
  ChannelControls& input = model_.Controls(AudioChannel::kInput);
  input.slider_enabled = true;
  input.check_enabled = true;
  input.button_enabled = true;
}

void MixerCore::ShowFound() {
  model_.device_present = true;
  model_.view.title = kTitleWithDevice;
  // Publishes in the middle of the Hold, so the window shows the device before the settings are
  // applied.
  Publish();
}

void MixerCore::ShowNoDeviceAtStart() {
  MixerView& view = model_.view;
  view.title = kTitleWithoutDevice;
  SetPosition(view.Of(AudioChannel::kMic), TraitsOf(AudioChannel::kMic), 6);
  SetPosition(view.Of(AudioChannel::kInput), TraitsOf(AudioChannel::kInput), 6);
  SetPosition(view.Of(AudioChannel::kEarphone), TraitsOf(AudioChannel::kEarphone), 9);
  ChannelControls& input = view.Of(AudioChannel::kInput);
  input.slider_enabled = false;
  input.check_enabled = false;
  input.button_enabled = false;
  for (const ChannelTraits& traits : kChannelTraits) {
    ChannelControls& controls = view.Of(traits.channel);
    controls.check_state = traits.channel == AudioChannel::kInput ? 0 : 1;
    ShowDisabledImages(controls, traits);
  }
  view.record_disable_state = 1;
  view.lighting_default_checked = true;
  view.lighting_glowlink_checked = false;
  view.set_default_enabled = false;
}

// Unlike the start without a device, this sets no slider positions or check states itself.
void MixerCore::ShowRemoved() {
  for (const ChannelTraits& traits : kChannelTraits)
    ShowDisabledImages(model_.Controls(traits.channel), traits);
  model_.device_present = false;
  model_.view.title = kTitleWithoutDevice;
  DisableAllAudioControls(model_.view);
}

void MixerCore::Start() {
  Hold hold(*this);
  if (Detect()) {
    ShowFound();
    EnableInputRow();
    Publish();
    key_.Open();
    ApplySettingsHeld();
  } else {
    model_.device_present = false;
    ShowNoDeviceAtStart();
  }
}

void MixerCore::OnDeviceArrival() {
  Hold hold(*this);
  device_.Release();
  if (Detect()) {
    ShowFound();
    // A program that started without the device opens the user's settings now, so the
    // device gets them and later changes are kept.
    key_.Open();
    ApplySettingsHeld();
    EnableInputRow();
  } else {
    model_.device_present = false;
    // The title says what the controls show: no device.
    model_.view.title = kTitleWithoutDevice;
    DisableAllAudioControls(model_.view);
  }
}

// The wait runs under the Hold, so other handlers and the monitor stay blocked until the
// re-detection is done. If a device is still found, the view is left as it was.
void MixerCore::OnDeviceRemoval() {
  Hold hold(*this);
  device_.Release();
  // At the program's end the wait is cut short; the released device then counts as gone.
  if (waiter_.Wait(kRemovalSettleMs) && Detect()) {
    model_.device_present = true;
    return;
  }
  ShowRemoved();
}

void MixerCore::OnSliderMoved(AudioChannel channel, int position) {
  Hold hold(*this);
  const ChannelTraits& traits = TraitsOf(channel);
  ChannelControls& controls = model_.Controls(channel);
  // A position of -3 becomes 0, and one above the channel's maximum becomes that maximum. The
  // direct assignment leaves position_serial alone, so the window does not take the user's own
  // move for one made by the program.
  controls.position = std::clamp(position, 0, traits.max_position);
  if (model_.device_present)
    SendVolume(Audio(), channel, static_cast<uint8_t>(controls.position & 0xFF));
  key_.Write(traits.volume_value, static_cast<uint32_t>(controls.position));
}

void MixerCore::OnMuteButton(AudioChannel channel) {
  Hold hold(*this);
  const ChannelTraits& traits = TraitsOf(channel);
  ChannelControls& controls = model_.Controls(channel);
  uint8_t& muted = model_.Mute(channel);
  // Any nonzero value counts as muted: 0 becomes 1, while 1 or 2 becomes 0.
  muted = muted != 0 ? 0 : 1;
  if (model_.device_present) SendMute(Audio(), channel, muted);
  controls.slider_enabled = muted == 0;
  key_.Write(traits.mute_value, muted);
  ShowMuteImages(controls, traits, muted != 0);
  ColourSlider(controls, muted != 0);
}

void MixerCore::OnMuteCheckBox(AudioChannel channel, int check_state) {
  Hold hold(*this);
  const ChannelTraits& traits = TraitsOf(channel);
  ChannelControls& controls = model_.Controls(channel);
  controls.check_state = check_state;
  const bool sent =
      model_.device_present && SendMute(Audio(), channel, static_cast<uint8_t>(check_state));
  // The input slider follows the check box only when the send succeeded; states 1 and 2 both
  // disable it.
  if (channel == AudioChannel::kInput && sent) controls.slider_enabled = check_state == 0;
  key_.Write(traits.mute_value, static_cast<uint32_t>(check_state));
}

void MixerCore::OnRecordDisable(int check_state) {
  Hold hold(*this);
  model_.view.record_disable_state = check_state;
  // Only state 1 switches this on: state 2 sends 0 to the device, yet is stored as 2.
  if (model_.device_present) audio::TAVRO_Audio_Set_HDCP(Audio(), check_state == 1 ? 1 : 0);
  key_.Write(kSwitchValue, static_cast<uint32_t>(check_state));
}

void MixerCore::OnLightingDefault() {
  Hold hold(*this);
  model_.view.lighting_default_checked = true;
  model_.view.lighting_glowlink_checked = false;
  if (model_.device_present) audio::TAVRO_Audio_Set_HDCP(Audio(), 0);
  // Shares its stored value with the record check box, so whichever control was used last decides
  // what is kept.
  key_.Write(kSwitchValue, 0);
}

void MixerCore::OnLightingGlowLink() {
  Hold hold(*this);
  model_.view.lighting_default_checked = false;
  model_.view.lighting_glowlink_checked = true;
  if (model_.device_present) audio::TAVRO_Audio_Set_HDCP(Audio(), 1);
  key_.Write(kSwitchValue, 1);
}

void MixerCore::OnExit() {
  Hold hold(*this);
  if (!model_.device_present) return;
  if (model_.product_kind == kHidBridgeKind) audio::TAVRO_Audio_Exit_Notice(Audio());
  key_.Close();
}

}  // namespace mixer
