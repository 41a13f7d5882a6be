#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "bridge/bridge_device.h"
#include "bridge/flash_chips.h"
#include "firmware/firmware_file.h"
#include "firmware/firmware_search.h"
#include "firmware/string_copy.h"
#include "firmware/updater_view.h"
#include "firmware/worker_thread.h"
#include "hid/hid_device_record.h"
#include "platform/clock.h"
#include "platform/debug_sink.h"
#include "updater_settings/settings.h"
#include "updater_settings/updater_options.h"

namespace firmware {

// How the last update or dump ended, for the programs that wait for it.
enum class UpdateOutcome {
  kNone,  // nothing has run yet
  kRunning,
  kPassed,  // the update wrote and verified what it was asked to
  kUsbFailed,
  kMcuFailed,
  kNotStarted,  // refused before anything was written
  kDumpPassed,
  kDumpFailed,
};

// What the updater knows of the USB string record the device keeps in its customized area.
enum class PreservedStringState {
  kUnknown,  // not read yet, or the reads failed or disagreed
  kAbsent,   // two reads agree that the place holds no string record
  kRead,     // two reads agree on the record in preserved_record
};

// Lighting colours of the device's status light.
using LightingColour = std::array<uint8_t, 3>;
inline constexpr LightingColour kLightingBusyOrPassed = {0xFF, 0x00, 0xA0};
inline constexpr LightingColour kLightingFailed = {0xFF, 0x00, 0x00};

// Everything the updater keeps for its whole run: the open device, the flash identity, the
// firmware file slot, what the last search found, the area choice and the preserved USB
// string. One per program; the workers use it from their thread while the caller waits.
// setting.cfg's settings belong to the program, which hands them to its view too: the view
// takes the texts that the file replaces from them.
struct UpdaterContext {
  UpdaterContext(platform::Clock& clock_in, platform::DebugSink& debug_in, UpdaterView& view_in,
                 updater_settings::Settings& settings_in)
      : clock(clock_in), debug(debug_in), view(view_in), settings(settings_in) {
    device.debug = &debug;
  }

  platform::Clock& clock;
  platform::DebugSink& debug;
  UpdaterView& view;
  updater_settings::Settings& settings;  // setting.cfg as last read

  std::string directory = ".";  // where the images and setting.cfg are

  hid::HidDiscovery discovery;
  bridge::BridgeDevice device;
  bool device_present = false;
  bridge::FlashState flash;

  FirmwareFile file;
  FirmwareSearch search;
  updater_settings::BurnAreaSelection areas;  // "Entire Flash" or "Other Area" with its boxes
  uint8_t area_mode = 1;

  std::array<uint8_t, 12> preserved_string{};  // the low bytes of the record's characters
  bool preserved_string_read = false;          // the record was read since the last refresh
  StringRecord preserved_record{};             // the whole record, as the device held it
  PreservedStringState string_state = PreservedStringState::kUnknown;
  // The user's state folder, where a copy of the device's USB string is kept before the flash
  // is written (tests point it elsewhere).
  std::string state_directory = DefaultStateDirectory();

  VersionFields versions;

  WorkerThread worker;
  std::atomic<UpdateOutcome> outcome{UpdateOutcome::kNone};
  // Set (from any thread) when the user asked to stop: the running pass still ends as it
  // should, but the MCU update then does not hand over to the USB update.
  std::atomic<bool> stop_requested{false};
  UpdateFailure failure;  // written by the worker before `outcome` is set

  void Debug(const char* line) { debug.Write(line); }
};

}  // namespace firmware
