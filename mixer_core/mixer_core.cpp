/*
 * Keeps the mixer's model in step with the device, the user's actions and the stored settings. The
 * handlers for users and device notices open a Hold, which locks the mutex, takes the device, and
 * at its end gives the device back and publishes the view. A change that misses the device leaves
 * a pending flag, which CatchUp settles later. ReadChannels brings in changes made elsewhere and
 * holds back while the user's own actions still wait in the queue.
 */
#include "mixer_core/mixer_core.h"

#include <algorithm>

#include "audio/audio_channels.h"
#include "audio/audio_detect.h"
#include "audio/audio_switch.h"
#include "mixer_core/device_ops.h"

namespace mixer {
namespace {

using audio::AudioChannel;

// The wait between a removal notice and the re-detection, so the system has let go of the
// device that left.
constexpr uint32_t kRemovalSettleMs = 1000;

// The product kind whose device takes an exit notice.
constexpr int32_t kHidBridgeKind = 6;

}  // namespace

// TakeDevice changes the model, so it runs with the mutex locked. The mutex is held whether or not
// the device was taken, and users must test held() before any device work.
MixerCore::Hold::Hold(MixerCore& core, const StopWaiter& stop)
    : core_(core), lock_(core.mutex_), held_(core.TakeDevice(stop)) {}

MixerCore::Hold::~Hold() {
  // A destructor's body runs before its members go, so giving the device back and publishing still
  // happen under the lock.
  if (held_) core_.GiveDevice();
  // Replaces any title the work set in between for as long as the device counts as busy.
  if (core_.model_.device_busy) core_.model_.view.title = core_.busy_title_;
  core_.Publish();
}

bool MixerCore::TakeDevice(const StopWaiter& stop) {
  std::string error;
  const platform::DeviceLockStatus status = device_.Take(stop.Token(), error);
  if (status == platform::DeviceLockStatus::kHeld) {
    // The first successful hold after a busy spell puts the ordinary title back; otherwise the
    // title is left alone.
    if (model_.device_busy) {
      model_.device_busy = false;
      model_.view.title =
          model_.device_present ? std::string(kTitleWithDevice) : TitleWithoutDevice(language_);
    }
    return true;
  }
  // Reached for every status but kHeld. The title is only remembered here; the Hold's destructor
  // puts it into the view.
  model_.device_busy = true;
  busy_title_ = status == platform::DeviceLockStatus::kFailed
                    ? TitleUnusable(language_)
                    : BusyTitle(platform::HolderText(device_.BusyHolder()), language_);
  return false;
}

void MixerCore::GiveDevice() {
  std::string error;
  if (device_.Give(error)) return;
  // What this stretch changed was not kept: the next cycle shows what the device holds.
  model_.resync_pending = true;
  // Makes CatchUp take a new hold even if no device is present to resync; TakeDevice clears the
  // mark when that hold succeeds.
  model_.device_busy = true;
  busy_title_ = TitleUnusable(language_);
}

// The user's change is dropped, not queued for another try: CatchUp later shows the device's own
// values instead.
void MixerCore::MissedChange() {
  model_.resync_pending = true;
}

MixerCore::MixerCore(MixerCoreParts parts)
    : device_(parts.device),
      key_(parts.store),
      waiter_(parts.waiter),
      sink_(parts.sink),
      setting_directory_(std::move(parts.setting_directory)),
      language_(parts.language),
      published_(model_.view) {}

// Compares with the view last shown, so the sink hears only of changes and extra calls cost
// nothing more. It reads the model, so the mutex must be held.
void MixerCore::Publish() {
  if (model_.view == published_) return;
  published_ = model_.view;
  sink_.Show(published_);
}

MixerModel MixerCore::Model() {
  std::lock_guard lock(mutex_);
  return model_;
}

// Runs `work` inside the hold, so what it changes in the view is published when the hold ends.
// False means that it was not called.
bool MixerCore::WithDevice(const StopWaiter& stop,
                           const std::function<void(MixerModel&, audio::AudioContext&)>& work) {
  Hold hold(*this, stop);
  if (!hold.held()) return false;
  work(model_, Audio());
  return true;
}

void MixerCore::CatchUp(const StopWaiter& stop) {
  {
    std::lock_guard lock(mutex_);
    // A look under the mutex alone, so an idle cycle does not take the device. This lock ends with
    // its block because Hold locks the same mutex, and the flags are tested again afterwards.
    if (!model_.detect_pending && !model_.resync_pending && !model_.device_busy) return;
  }
  Hold hold(*this, stop);
  if (!hold.held()) return;
  // Detection goes first, since finding the device also brings its values up to date. If only the
  // busy mark was set, taking the hold was the whole job. A resync stays pending while no device
  // is present.
  if (model_.detect_pending) {
    Redetect();
  } else if (model_.resync_pending && model_.device_present) {
    model_.resync_pending = false;
    ShowDeviceValues();
  }
}

void MixerCore::ReadChannels(const StopWaiter& stop) {
  {
    std::lock_guard lock(mutex_);
    if (!model_.device_present || model_.device_busy || model_.detect_pending) return;
  }
  Hold hold(*this, stop);
  // The device may have gone while the hold was awaited, so its presence is tested again. A queued
  // action is something the device has not been told yet, so the whole read is put off.
  if (!hold.held() || !model_.device_present || queued_actions_.load() != 0) return;
  if (!audio::SupportOf(Audio().device_type).channels) return;
  for (const ChannelTraits& traits : kChannelTraits) {
    // A waiting slider move holds back only the volume of its own channel; the mute is still read.
    if (!MoveQueued(traits.channel)) TakeVolumeChange(traits);
    TakeMuteChange(traits);
  }
}

void MixerCore::TakeVolumeChange(const ChannelTraits& traits) {
  const auto held = [this, &traits]() -> std::optional<int> {
    const std::optional<uint8_t> volume = ReadVolume(Audio(), traits.channel);
    if (!volume) return std::nullopt;
    // Clamped before it is compared: with a top position of 10, a device volume of 12 matches a
    // slider at 10 and does not count as a change.
    return std::clamp(static_cast<int>(*volume), 0, traits.max_position);
  };
  ChannelControls& controls = model_.Controls(traits.channel);
  const std::optional<int> first = held();
  // A change needs two readings that agree. With the slider at 5, readings of 7 and 7 move it to
  // 7; 7 and 0, or 7 and a failed read, leave it at 5.
  if (!first || *first == controls.position || held() != first) return;
  SetPosition(controls, traits, *first);
}

// Works like TakeVolumeChange with two agreeing readings, compared as flags. The flag and check
// state follow the device even in a disabled row; only the images and the slider are held back
// there.
void MixerCore::TakeMuteChange(const ChannelTraits& traits) {
  const auto held = [this, &traits]() -> std::optional<uint8_t> {
    const std::optional<uint8_t> muted = ReadMute(Audio(), traits.channel);
    if (!muted) return std::nullopt;
    return FlagOf(*muted);
  };
  uint8_t& flag = model_.Mute(traits.channel);
  const std::optional<uint8_t> first = held();
  if (!first || *first == flag || held() != first) return;
  flag = *first;
  ChannelControls& controls = model_.Controls(traits.channel);
  controls.check_state = flag;
  // A row the monitor keeps disabled (no headset, no input) keeps its disabled look.
  if (!controls.button_enabled) return;
  ShowMuteImages(controls, traits, flag != 0);
  FollowMute(controls, flag != 0);
}

audio::SearchResult MixerCore::Detect() {
  // Cleared before the search, so a caller that finds the library busy has to set it again from
  // the result.
  model_.detect_pending = false;
  return device_.Detect();
}

void MixerCore::Redetect() {
  // Remembered before the steps below change it: a device that is new to the window gets the
  // user's settings, while one that stayed only has its values read.
  const bool was_present = model_.device_present;
  device_.Release();
  const audio::SearchResult result = Detect();
  if (result != audio::SearchResult::kFound) {
    ShowNotDetected(result);
    return;
  }
  if (!was_present) {
    ShowDetected();
    return;
  }
  // The device the window showed is still there: it shows what the device holds now, and
  // puts nothing of its own over another program's changes.
  ShowFound();
  model_.resync_pending = false;
  ShowDeviceValues();
}

void MixerCore::ShowDetected() {
  ShowFound();
  // A program that started without the device opens the user's settings now, so the
  // device gets them and later changes are kept.
  key_.Open();
  ApplySettingsHeld();
  EnableInputRow();
  // The window has just been filled from the store and the device, so an earlier request to resync
  // is settled.
  model_.resync_pending = false;
}

void MixerCore::ShowNotDetected(audio::SearchResult result) {
  model_.device_present = false;
  // The title says what the controls show: no device, or none to be found while another
  // program holds the device library (looked for again at the monitor's next cycle).
  const bool library_busy = result == audio::SearchResult::kLibraryBusy;
  model_.detect_pending = library_busy;
  model_.view.title = library_busy ? TitleLibraryBusy(language_) : TitleWithoutDevice(language_);
  DisableAllAudioControls(model_.view);
}

// Only reads: nothing is sent to the device or written to the store. A volume that cannot be read
// leaves the slider where it is, and an unreadable mute leaves the flag and the look unchanged.
void MixerCore::ShowDeviceValues() {
  for (const ChannelTraits& traits : kChannelTraits) {
    ChannelControls& controls = model_.Controls(traits.channel);
    SetPosition(controls, traits, ReadVolume(Audio(), traits.channel).value_or(controls.position));
    const std::optional<uint8_t> muted = ReadMute(Audio(), traits.channel);
    if (!muted) continue;
    uint8_t& flag = model_.Mute(traits.channel);
    flag = FlagOf(*muted);
    controls.check_state = flag;
    if (!controls.button_enabled) continue;
    ShowMuteImages(controls, traits, flag != 0);
    FollowMute(controls, flag != 0);
  }
}

void MixerCore::EnableInputRow() {
  ChannelControls& input = model_.Controls(AudioChannel::kInput);
  input.slider_enabled = true;
  input.check_enabled = true;
  input.button_enabled = true;
}

// Publishes at once, so the window names the device before the slower settings work that follows.
void MixerCore::ShowFound() {
  model_.device_present = true;
  model_.view.title = kTitleWithDevice;
  Publish();
}

// Changes only the view. The model's mute flags and the stored settings stay as they are for a
// device that arrives later.
void MixerCore::ShowNoDeviceAtStart() {
  MixerView& view = model_.view;
  view.title = TitleWithoutDevice(language_);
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

void MixerCore::ShowRemoved() {
  for (const ChannelTraits& traits : kChannelTraits)
    ShowDisabledImages(model_.Controls(traits.channel), traits);
  model_.device_present = false;
  model_.view.title = TitleWithoutDevice(language_);
  DisableAllAudioControls(model_.view);
}

void MixerCore::Start() {
  Hold hold(*this, waiter_);
  StartHeld(hold.held());
  // The window shows the outcome in place of its neutral look once the hold ends.
  model_.view.detecting = false;
}

void MixerCore::StartHeld(bool held) {
  // A device that could not be taken is treated like a busy library, so the next cycle looks for
  // it again.
  const audio::SearchResult result = held ? Detect() : audio::SearchResult::kLibraryBusy;
  if (result == audio::SearchResult::kFound) {
    ShowFound();
    // Enabled before the settings are applied, so that a muted or absent input can still disable
    // its slider or button.
    EnableInputRow();
    Publish();
    key_.Open();
    ApplySettingsHeld();
    return;
  }
  model_.device_present = false;
  ShowNoDeviceAtStart();
  if (result == audio::SearchResult::kLibraryBusy) {
    // The device (or its library) is another program's for now: looked for again at the
    // monitor's next cycle.
    model_.detect_pending = true;
    // Lasts only if the hold succeeded; after a failed one the Hold's destructor puts the busy
    // title in its place.
    model_.view.title = TitleLibraryBusy(language_);
  }
}

void MixerCore::OnDeviceArrival() {
  Hold hold(*this, waiter_);
  if (!hold.held()) {
    model_.detect_pending = true;
    return;
  }
  // The channels of the last detection are given up before a new search starts, as in Redetect and
  // OnDeviceRemoval.
  device_.Release();
  const audio::SearchResult result = Detect();
  if (result == audio::SearchResult::kFound) {
    ShowDetected();
  } else {
    ShowNotDetected(result);
  }
}

// The hold lasts through the settle wait, so other work that needs the mutex waits as well.
void MixerCore::OnDeviceRemoval() {
  Hold hold(*this, waiter_);
  if (!hold.held()) {
    model_.detect_pending = true;
    return;
  }
  device_.Release();
  // At the program's end the wait is cut short; the released device then counts as gone.
  const audio::SearchResult result =
      waiter_.Wait(kRemovalSettleMs) ? Detect() : audio::SearchResult::kNotFound;
  if (result == audio::SearchResult::kFound) {
    // A device is still found after the notice, so the window is left as it was and no settings
    // are sent.
    model_.device_present = true;
    return;
  }
  ShowRemoved();
  // With a busy library the window shows no device for now, but the next cycle searches again.
  model_.detect_pending = result == audio::SearchResult::kLibraryBusy;
}

// Returns what the device reports after a send. With 7 sent, answers of 200 and then 7 give 7,
// while 200 twice gives 200, which is accepted as the device's value. A failed first read is not
// repeated.
std::optional<uint8_t> MixerCore::ReadBack(ChannelRead read, AudioChannel channel, uint8_t sent) {
  std::optional<uint8_t> held = read(Audio(), channel);
  // One garbled answer does not move the control: a reading that differs is taken again.
  if (held && *held != sent) held = read(Audio(), channel);
  return held;
}

// Takes no lock, so the window's thread does not wait here for device work that holds the mutex.
void MixerCore::NoteQueuedMove(AudioChannel channel, uint32_t move) {
  queued_moves_[static_cast<size_t>(ChannelIndex(channel))].store(move);
}

// Compares the newest queued number with the last one handled: 5 against 4 means a move still
// waits. When moves 3 to 5 were merged into one, handling number 5 settles them all.
bool MixerCore::MoveQueued(AudioChannel channel) const {
  return queued_moves_[static_cast<size_t>(ChannelIndex(channel))].load() !=
         model_.view.Of(channel).moves_handled;
}

void MixerCore::NoteQueuedAction() {
  ++queued_actions_;
}

void MixerCore::ActionDequeued() {
  --queued_actions_;
}

void MixerCore::OnSliderMoved(AudioChannel channel, int position, uint32_t move) {
  Hold hold(*this, waiter_);
  // Counted even when the hold failed; otherwise MoveQueued would stay true and ReadChannels would
  // go on skipping this volume. A move number of 0 is not counted.
  if (move != 0) model_.Controls(channel).moves_handled = move;
  if (!hold.held()) return MissedChange();
  const ChannelTraits& traits = TraitsOf(channel);
  ChannelControls& controls = model_.Controls(channel);
  const int before = controls.position;
  controls.position = std::clamp(position, 0, traits.max_position);
  if (model_.device_present && audio::SupportOf(Audio().device_type).channels) {
    const uint8_t sent_volume = static_cast<uint8_t>(controls.position & 0xFF);
    SendVolume(Audio(), channel, sent_volume);
    // The slider shows what the device holds; when it cannot be read, what it last showed.
    const std::optional<uint8_t> held = ReadBack(ReadVolume, channel, sent_volume);
    // With 7 sent, a reading of 7 changes nothing and a reading of 5 moves the slider to 5. If the
    // read fails and the slider stood at 4 before, it returns to 4.
    if (held != sent_volume) SetPosition(controls, traits, held.value_or(before));
  }
  // Stores where the slider ended up, which may differ from the position asked for.
  key_.Write(traits.volume_value, static_cast<uint32_t>(controls.position));
}

void MixerCore::OnMuteButton(AudioChannel channel) {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  const ChannelTraits& traits = TraitsOf(channel);
  ChannelControls& controls = model_.Controls(channel);
  uint8_t& muted = model_.Mute(channel);
  const uint8_t before = muted;
  muted = muted != 0 ? 0 : 1;
  if (model_.device_present && audio::SupportOf(Audio().device_type).channels) {
    SendMute(Audio(), channel, muted);
    // The button shows what the device holds; when it cannot be read, what it last showed.
    const std::optional<uint8_t> held = ReadBack(ReadMute, channel, muted);
    // If the read fails, the click counts as having had no effect: the earlier flag returns, and
    // that is what gets stored below.
    const uint8_t shown = held ? FlagOf(*held) : before;
    if (shown != muted) {
      muted = shown;
      controls.check_state = muted;
    }
  }
  controls.slider_enabled = muted == 0;
  key_.Write(traits.mute_value, muted);
  ShowMuteImages(controls, traits, muted != 0);
  ColourSlider(controls, muted != 0);
}

void MixerCore::OnMuteCheckBox(AudioChannel channel, int check_state) {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  const ChannelTraits& traits = TraitsOf(channel);
  ChannelControls& controls = model_.Controls(channel);
  controls.check_state = check_state;
  // There is no read-back here. Without a device nothing is sent, and the input's slider changes
  // only when the device took the mute.
  const bool sent =
      model_.device_present && SendMute(Audio(), channel, static_cast<uint8_t>(check_state));
  if (channel == AudioChannel::kInput && sent) controls.slider_enabled = check_state == 0;
  key_.Write(traits.mute_value, static_cast<uint32_t>(check_state));
}

// Shares one device switch and one stored value with the two lighting actions, so the latest of
// them decides both. Only a state of 1 sends 1; a state of 2 sends 0.
void MixerCore::OnRecordDisable(int check_state) {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  model_.view.record_disable_state = check_state;
  if (model_.device_present) audio::TAVRO_Audio_Set_HDCP(Audio(), check_state == 1 ? 1 : 0);
  key_.Write(kSwitchValue, static_cast<uint32_t>(check_state));
}

void MixerCore::OnLightingDefault() {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  model_.view.lighting_default_checked = true;
  model_.view.lighting_glowlink_checked = false;
  if (model_.device_present) audio::TAVRO_Audio_Set_HDCP(Audio(), 0);
  key_.Write(kSwitchValue, 0);
}

void MixerCore::OnLightingGlowLink() {
  Hold hold(*this, waiter_);
  if (!hold.held()) return MissedChange();
  model_.view.lighting_default_checked = false;
  model_.view.lighting_glowlink_checked = true;
  if (model_.device_present) audio::TAVRO_Audio_Set_HDCP(Audio(), 1);
  key_.Write(kSwitchValue, 1);
}

void MixerCore::OnExit() {
  Hold hold(*this, waiter_);
  if (!hold.held() || !model_.device_present) return;
  // The notice needs the device, so it goes out inside the hold and before the settings are
  // closed.
  if (model_.product_kind == kHidBridgeKind) audio::TAVRO_Audio_Exit_Notice(Audio());
  key_.Close();
}

}  // namespace mixer
