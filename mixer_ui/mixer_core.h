#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>

#include "mixer_ui/audio_device.h"
#include "mixer_ui/mixer_model.h"
#include "mixer_ui/mixer_settings.h"
#include "mixer_ui/mixer_view.h"
#include "mixer_ui/stop_waiter.h"
#include "updater_settings/config_reader.h"
#include "updater_settings/settings_store.h"

namespace mixer {

// What the mixer needs around it.
struct MixerCoreParts {
  AudioDevice& device;
  updater_settings::SettingsStore& store;         // the user's settings
  StopWaiter& waiter;                             // the device thread's fixed waits
  ViewSink& sink;                                 // where changed views go
  std::filesystem::path setting_directory = ".";  // the folder of setting.cfg
};

// The mixer's logic: its state, the handlers of the window's controls and device notices, the
// settings application and "Set as default". Every handler holds the device for its whole run
// (the device lock, shared with the monitor), so the window's device work and the monitor's
// never overlap and a re-detection keeps the monitor out until it is done. Handlers block on
// the device: the window runs them on its device thread (DeviceQueue), never on its own.
// After each stretch of work the view goes to the sink when it changed.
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
  // A slider stopped at `position` (a step, a page or a released thumb): sends and stores it.
  void OnSliderMoved(audio::AudioChannel channel, int position);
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

  // Runs `work(model, audio)` with the device held, for the monitor. The model may be changed;
  // the view goes to the sink afterwards when it changed.
  void WithDevice(const std::function<void(MixerModel&, audio::AudioContext&)>& work);

  // A copy of the state (tests).
  MixerModel Model();
  // The setting.cfg table "Set as default" has read so far.
  const updater_settings::KeyValueTable& setting_table() const { return setting_table_; }

 private:
  // Holds the device for a stretch of work: the lock, the device's before/after steps, and
  // the view sent when it changed.
  class Hold {
   public:
    explicit Hold(MixerCore& core);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    MixerCore& core_;
    std::lock_guard<std::mutex> lock_;
  };

  audio::AudioContext& Audio() { return device_.Audio(); }
  void Publish();
  bool Detect();
  void ShowFound();
  void ShowNoDeviceAtStart();
  void ShowRemoved();
  void EnableInputRow();

  void ApplySettingsHeld();
  void LoadStartValues(Volumes& volumes, uint8_t& switch_flag);
  void ReadStoredValues(Volumes& volumes, uint8_t& switch_flag);
  void SendSettings(const Volumes& volumes);
  void ShowSettings(const Volumes& volumes);
  void ShowHeadsetPresence(uint8_t status);
  void ShowInputPresence(uint8_t status);
  void ApplySwitch(uint8_t switch_flag);

  void ShowDefaultsWithHeadset();
  void ShowDefaultsWithInput();
  void ForceDefaultMutes(uint8_t headset_status);
  void StoreDefaults();

  AudioDevice& device_;
  SettingsKey key_;
  StopWaiter& waiter_;
  ViewSink& sink_;
  std::filesystem::path setting_directory_;
  updater_settings::KeyValueTable setting_table_;

  std::mutex mutex_;  // the device lock
  MixerModel model_;
  MixerView published_;
};

}  // namespace mixer
