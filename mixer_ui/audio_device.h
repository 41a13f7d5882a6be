#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_context.h"
#include "audio/audio_detect.h"
#include "devsim/audio_state_file.h"
#include "devsim/audio_variants.h"

namespace mixer {

// The capture device the mixer works on and the audio layer that reaches it. Only the thread
// that holds the mixer's device lock calls these.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual audio::AudioContext& Audio() = 0;
  // Looks for the device the way the mixer does (library, extension unit, then the bridge under
  // each HID identity). True when one was found.
  virtual bool Detect() = 0;
  // Releases the channels of the last detection.
  virtual void Release() = 0;
  // Around every stretch of device work: a simulated device takes up what other programs
  // changed in its state folder before, and keeps what changed in it after.
  virtual void BeforeOperation() {}
  virtual void AfterOperation() {}
};

// The real device: hidraw, V4L2 capture nodes and the udev USB tree, the library lock in its
// system folder, real time.
class SystemAudioDevice final : public AudioDevice {
 public:
  SystemAudioDevice();
  audio::AudioContext& Audio() override { return *audio_; }
  bool Detect() override;
  void Release() override;

 private:
  std::unique_ptr<audio::AudioContext> audio_;
};

// How a simulated device is set up.
struct SimulatedDeviceOptions {
  int type = 0;  // the hardware variant, 0 to 6 (devsim::kNoAudioVariant: no device)
  // The state folder shared with tonebox-cli and burnbox-cli: the variant's stored values and
  // the plugged state. Empty: the device lives in memory only and is always plugged in.
  std::string sim_dir;
  // The clock of the audio layer's waits (settle delays, polls); required.
  std::shared_ptr<platform::Clock> clock;
  // How the library's calls wait for their workers; null: in real time.
  std::shared_ptr<vendorlib::WorkerWaiter> waiter;
  // The HID identities detection tries; empty: the build's own two.
  std::vector<audio::HidIdentity> identities;
  // Where the library lock lives; empty: the state folder (or a folder of the system's
  // temporary folder when there is none).
  std::string lock_directory;
  // Whether the simulated parts keep a record of every request (for tests that look at it).
  // A window runs for hours: off, so that the record does not grow for as long as it runs.
  bool keep_request_records = false;
};

// A simulated variant whose values are loaded from the state folder before each stretch of
// work and saved there after one that changed them, so that tonebox-cli and this window see
// each other's changes. An unplugged device (the folder's plugged state) is not found.
class SimulatedAudioDevice final : public AudioDevice {
 public:
  // `error` tells why the state folder cannot be used; the device then works from memory.
  SimulatedAudioDevice(SimulatedDeviceOptions options, std::string& error);

  audio::AudioContext& Audio() override { return *audio_; }
  bool Detect() override;
  void Release() override;
  void BeforeOperation() override;
  void AfterOperation() override;

  devsim::SimAudioMachine& Machine() { return *sim_; }

 private:
  // Tells one version of the state file from another: each save replaces the file with a new
  // one (a new inode), so this changes even within one tick of the file times.
  struct FileStamp {
    uint64_t inode = 0;
    int64_t modified_ns = 0;
    int64_t size = 0;
    bool operator==(const FileStamp&) const = default;
  };
  std::optional<FileStamp> StateFileStamp() const;
  std::vector<uint32_t> CellValues() const;

  SimulatedDeviceOptions options_;
  std::shared_ptr<devsim::SimAudioMachine> sim_;
  std::unique_ptr<devsim::SimAudioStateFile> state_;
  std::unique_ptr<audio::AudioContext> audio_;
  std::optional<FileStamp> loaded_stamp_;  // the state file as last loaded or saved
  std::vector<uint32_t> saved_values_;     // the machine's values as last loaded or saved
};

}  // namespace mixer
