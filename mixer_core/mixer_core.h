#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>

#include "mixer_core/audio_device.h"
#include "mixer_core/mixer_model.h"
#include "mixer_core/mixer_settings.h"
#include "mixer_core/mixer_view.h"
#include "mixer_core/stop_waiter.h"
#include "updater_settings/config_reader.h"
#include "updater_settings/settings_store.h"

namespace mixer {

// What the mixer needs around it.
struct MixerCoreParts {
  AudioDevice& device;
  updater_settings::SettingsStore& store;              // the user's settings
  StopWaiter& waiter;                                  // the device thread's fixed waits
  ViewSink& sink;                                      // where changed views go
  std::filesystem::path setting_directory = ".";       // the folder of setting.cfg
  const words::Language& language = words::English();  // the language of the titles
};

// The mixer's logic: its state, the handlers of the window's controls and device notices, the
// settings application and "Set as default". Every handler holds the device for its whole run
// (the device mutex, shared with the monitor), so the window's device work and the monitor's
// never overlap and a re-detection keeps the monitor out until it is done. Each such stretch
// also takes the device from the other programs as a short hold (AudioDevice::Take): while
// another program holds it, the handler does no device work, the title says who holds it, and
// what the stretch would have done is caught up at the monitor's next cycle (CatchUp): a
// detection that could not run runs then, and a user's change that did not reach the device
// gives way to what the device holds. Handlers block on the device: the window runs them on
// its device thread (DeviceQueue), never on its own. After each stretch of work the view goes
// to the sink when it changed.
class MixerCore {
 public:
  explicit MixerCore(MixerCoreParts parts);
  MixerCore(const MixerCore&) = delete;
  MixerCore& operator=(const MixerCore&) = delete;

  // The program's start: detects the device and shows it, or the state without one.
  void Start();
  // A USB device arrived: re-detects, and applies the settings to a device it finds.
  void OnDeviceArrival();
  // A USB device went away: waits a second, re-detects, and disables everything without one.
  void OnDeviceRemoval();
  // A slider stopped at `position` (a step, a page, an end, a released thumb or a value set
  // through the accessibility interface): sends and stores it. `move` is the window's number
  // of this move (MixerActions::SliderMoved); 0 when it has none.
  void OnSliderMoved(audio::AudioChannel channel, int position, uint32_t move = 0);
  // A mute button: inverts, sends and stores the channel's mute.
  void OnMuteButton(audio::AudioChannel channel);
  // A hidden mute check box now in `check_state` (0, 1 or 2): sends and stores it.
  void OnMuteCheckBox(audio::AudioChannel channel, int check_state);
  // The switch controls: "iOS Record Disable" in `check_state`, "Default" (off), "GlowLink" (on).
  void OnRecordDisable(int check_state);
  void OnLightingDefault();
  void OnLightingGlowLink();
  // Puts the stored settings (or the product's start values) on the device and shows them.
  void ApplySettings();
  // Resets the channels to setting.cfg's defaults, sends and stores them.
  void SetAsDefault();
  // The program ends: the exit notice of the HID variant, then the settings key is closed.
  void OnExit();

  // Runs `work(model, audio)` with the device held, for the monitor, whose `stop` cuts short
  // a wait for another program's short hold. The model may be changed; the view goes to the
  // sink afterwards when it changed. False (and `work` not run) while another program holds
  // the device.
  bool WithDevice(const StopWaiter& stop,
                  const std::function<void(MixerModel&, audio::AudioContext&)>& work);
  // The monitor's cycle: what a busy device kept from happening, now that it may be free (a
  // detection, or showing the device's values in place of a change that did not reach it).
  void CatchUp(const StopWaiter& stop);
  // The monitor's cycle: reads the channels' volumes and mutes and shows those that another
  // program changed. Only while the device is present, free and idle: nothing runs while the
  // window has work queued for the device, and a slider with a move queued keeps its value.
  // A reading that differs from the view counts only when a second one agrees.
  void ReadChannels(const StopWaiter& stop);

  // The window's device thread says what it has queued (any thread; never waits): slider move
  // number `move` of `channel`, or another action, and that action's start.
  void NoteQueuedMove(audio::AudioChannel channel, uint32_t move);
  void NoteQueuedAction();
  void ActionDequeued();

  // A copy of the state (tests).
  MixerModel Model();
  // The setting.cfg table "Set as default" has read so far.
  const updater_settings::KeyValueTable& setting_table() const { return setting_table_; }

 private:
  // Holds the device for a stretch of work: the lock, the device's before/after steps, and
  // the view sent when it changed.
  class Hold {
   public:
    Hold(MixerCore& core, const StopWaiter& stop);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // False: another program holds the device (or it cannot be used); no device work now.
    bool held() const { return held_; }

   private:
    MixerCore& core_;
    std::lock_guard<std::mutex> lock_;
    bool held_ = false;
  };

  audio::AudioContext& Audio() { return device_.Audio(); }
  void Publish();
  // Takes the device for a stretch; false, with the title saying why, when it is busy.
  bool TakeDevice(const StopWaiter& stop);
  void GiveDevice();
  // A user's change met a busy device: once it is free, the view shows what the device holds.
  void MissedChange();
  audio::SearchResult Detect();
  // Detects again (a notice, or one owed since the device was busy) and shows the outcome.
  void Redetect();
  void ShowDetected();
  void ShowNotDetected(audio::SearchResult result);
  void ShowDeviceValues();
  void StartHeld(bool held);
  // A move of the window's for `channel` waits in the device thread's queue.
  bool MoveQueued(audio::AudioChannel channel) const;
  void TakeVolumeChange(const ChannelTraits& traits);
  void TakeMuteChange(const ChannelTraits& traits);
  // What the device holds for `channel` after `sent` went to it (every variant with channels
  // can be read); nullopt when it cannot be read.
  using ChannelRead = std::optional<uint8_t> (*)(audio::AudioContext&, audio::AudioChannel);
  std::optional<uint8_t> ReadBack(ChannelRead read, audio::AudioChannel channel, uint8_t sent);
  void ShowFound();
  void ShowNoDeviceAtStart();
  void ShowRemoved();
  void EnableInputRow();

  // Which of the user's settings were stored: the channels' volumes and mutes (by channel
  // index) and the switch.
  struct StoredChannels {
    std::array<bool, kChannelCount> volume{};
    std::array<bool, kChannelCount> mute{};
    bool switch_flag = false;

    bool& Volume(audio::AudioChannel channel) {
      return volume[static_cast<size_t>(ChannelIndex(channel))];
    }
    bool& Mute(audio::AudioChannel channel) {
      return mute[static_cast<size_t>(ChannelIndex(channel))];
    }
    bool Volume(audio::AudioChannel channel) const {
      return volume[static_cast<size_t>(ChannelIndex(channel))];
    }
    bool Mute(audio::AudioChannel channel) const {
      return mute[static_cast<size_t>(ChannelIndex(channel))];
    }
  };
  void ApplySettingsHeld();
  void LoadDeviceValues(Volumes& volumes);
  StoredChannels ReadStoredValues(Volumes& volumes, uint8_t& switch_flag);
  void FillUnstoredValues(const StoredChannels& stored, Volumes& volumes);
  void SendStoredValues(const StoredChannels& stored, const Volumes& volumes);
  void ShowSettings(const Volumes& volumes);
  void ShowHeadsetPresence(uint8_t status);
  void ShowInputPresence(uint8_t status);
  // Shows the switch, and sends it when `send`.
  void ApplySwitch(uint8_t switch_flag, bool send);

  void ShowDefaultsWithHeadset();
  void ShowDefaultsWithInput();
  void ForceDefaultMutes(uint8_t headset_status);
  void StoreDefaults();

  AudioDevice& device_;
  SettingsKey key_;
  StopWaiter& waiter_;
  ViewSink& sink_;
  std::filesystem::path setting_directory_;
  const words::Language& language_;
  updater_settings::KeyValueTable setting_table_;

  // What the window has queued for the device thread: per slider the number of its last move,
  // and the count of its other actions not yet started.
  std::array<std::atomic<uint32_t>, kChannelCount> queued_moves_{};
  std::atomic<int> queued_actions_{0};

  std::mutex mutex_;  // the device mutex
  MixerModel model_;
  std::string busy_title_;  // the title while another program holds the device
  MixerView published_;
};

}  // namespace mixer
