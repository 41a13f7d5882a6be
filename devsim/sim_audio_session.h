#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devsim/audio_state_file.h"
#include "devsim/audio_variants.h"
#include "devsim/fault_injection.h"
#include "devsim/sim_file_stamp.h"
#include "platform/device_session.h"

namespace devsim {

class SimAudioCable;

// The presence inputs a run sets on the simulated audio device, as a user plugging a headset,
// an input-audio source or a game controller would; unset ones stay as the folder holds them.
struct SimPresenceInputs {
  std::optional<uint8_t> headset;
  std::optional<uint8_t> input;
  std::optional<uint8_t> controller;
};

// How the simulated audio device is set up.
struct SimAudioSessionOptions {
  int type = 0;            // the hardware variant, 0 to 6; kNoAudioVariant: no capture device
  std::string sim_dir;     // the state folder shared with the other programs
  uint16_t vendor_id = 0;  // the HID identity the bridge variant answers to
  uint16_t product_id = 0;
  // The clock of the device's waits; null: virtual time (as fast as the program asks).
  std::shared_ptr<platform::Clock> clock;
  std::vector<ExchangeFault> faults;  // --sim-fault, counted over this program's exchanges
  SimPresenceInputs presence;         // set at the first stretch of work and kept
  // Whether the simulated parts keep a record of every request (for tests that look at it). A
  // window runs for hours: off, so that the record does not grow for as long as it runs.
  bool keep_request_records = false;
};

// The simulated audio device as a device session. Its stored values live in the state folder:
// each stretch of work starts from what the folder holds (taking up what another program wrote
// since) and ends by saving what it changed, all under the folder's lock. The folder's
// "plugged" file is the cable: from the moment it says unplugged every exchange fails as gone
// and the device is not found, until a later stretch finds it plugged in again.
class SimAudioSession final : public platform::DeviceSession {
 public:
  // Null with `error` when the state folder or the variant's state file cannot be used (not a
  // folder, a state file that is not a regular file or does not read as one).
  static std::unique_ptr<SimAudioSession> Open(SimAudioSessionOptions options, std::string& error);
  ~SimAudioSession() override;
  SimAudioSession(const SimAudioSession&) = delete;
  SimAudioSession& operator=(const SimAudioSession&) = delete;

  platform::DeviceBackends Backends() override { return backends_; }
  void SetIdentities(std::vector<platform::DeviceIdentity>) override {}
  platform::DeviceLockStatus Hold(const platform::LockHolder& holder,
                                  const platform::DeviceLockWait& wait,
                                  std::string& error) override;
  bool Release(std::string& error) override;
  bool Held() const override { return lock_.Held(); }
  platform::LockHolder BusyHolder() const override { return lock_.Holder(); }
  std::string BusyText() const override;
  std::unique_ptr<platform::DeviceWatch> Watch() override;
  bool Simulated() const override { return true; }
  std::string DataFolder() const override { return options_.sim_dir; }

  // The simulated machine (tests; and a program's own report of what it simulates).
  SimAudioMachine& Machine() { return *machine_; }
  // How many exchanges this program has had with the device so far (what --sim-fault counts).
  uint64_t ExchangeCount() const { return schedule_->Count(); }

 private:
  explicit SimAudioSession(SimAudioSessionOptions options);
  std::vector<uint32_t> CellValues() const;
  // Loads the state file when another program replaced it since this session last read or
  // wrote it. A file that does not read leaves the device as it was.
  bool TakeUp(std::string& error);
  void ApplyPresenceInputs();
  // Saves the values when they differ from what the folder holds.
  bool SaveChanges(std::string& error);

  SimAudioSessionOptions options_;
  std::shared_ptr<SimAudioMachine> machine_;
  SimAudioStateFile state_;
  std::shared_ptr<SimAudioCable> cable_;
  std::shared_ptr<FaultSchedule> schedule_;
  platform::DeviceBackends backends_;
  platform::DeviceLock lock_;
  FileStamp loaded_stamp_;              // the state file as last loaded or saved
  std::vector<uint32_t> saved_values_;  // the values as last loaded or saved
  bool presence_applied_ = false;
};

}  // namespace devsim
