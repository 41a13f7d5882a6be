#include "devsim/sim_audio_session.h"

#include <mutex>

#include "devsim/faulty_backends.h"
#include "devsim/sim_plug_state.h"
#include "devsim/sim_plug_watch.h"
#include "devsim/sim_state_files.h"

namespace devsim {

// The cable between the program and the simulated audio device, as the folder's "plugged" file
// says. Asked before every exchange (from any thread, late library workers included); a pull
// seen during a stretch of work holds until the next stretch looks again.
class SimAudioCable {
 public:
  SimAudioCable(std::string sim_dir, bool present)
      : sim_dir_(std::move(sim_dir)), present_(present) {}

  // At the start of a stretch: the device is there when the file says plugged.
  void Follow() {
    std::lock_guard lock(mutex_);
    stamp_ = StampOf(SimPlugStatePath(sim_dir_));
    plugged_ = present_ && ReadSimPlugged(sim_dir_);
  }
  // Whether the device is still on its cable; a changed file is read again.
  bool Connected() {
    std::lock_guard lock(mutex_);
    if (!plugged_) return false;
    const FileStamp stamp = StampOf(SimPlugStatePath(sim_dir_));
    if (stamp == stamp_) return true;
    stamp_ = stamp;
    plugged_ = ReadSimPlugged(sim_dir_);
    return plugged_;
  }
  bool Plugged() {
    std::lock_guard lock(mutex_);
    return plugged_;
  }

 private:
  const std::string sim_dir_;
  const bool present_;  // false: the run has no capture device at all
  std::mutex mutex_;
  FileStamp stamp_;
  bool plugged_ = false;
};

namespace {

// State files must be regular files (or missing): a FIFO or a link there is refused.
bool CheckPlugFile(const std::string& sim_dir, std::string& error) {
  std::vector<uint8_t> bytes;
  return ReadStateFile(SimPlugStatePath(sim_dir), 64, bytes, error) != StateFileStatus::kBad;
}

}  // namespace

SimAudioSession::SimAudioSession(SimAudioSessionOptions options)
    : options_(std::move(options)), state_(options_.sim_dir) {}

SimAudioSession::~SimAudioSession() {
  std::string ignored;
  if (lock_.Held()) Release(ignored);
}

std::unique_ptr<SimAudioSession> SimAudioSession::Open(SimAudioSessionOptions options,
                                                       std::string& error) {
  if (!PrepareStateFolder(options.sim_dir, error) || !CheckPlugFile(options.sim_dir, error))
    return nullptr;
  if (!options.clock) options.clock = std::make_shared<platform::VirtualClock>();
  std::unique_ptr<SimAudioSession> session(new SimAudioSession(std::move(options)));
  SimAudioSession& s = *session;
  SimAudioMachineOptions machine_options;
  machine_options.bridge_vendor_id = s.options_.vendor_id;
  machine_options.bridge_product_id = s.options_.product_id;
  s.machine_ = std::make_shared<SimAudioMachine>(s.options_.type, machine_options);
  s.machine_->SetRecording(s.options_.keep_request_records);
  // The state file is read once here so that an unusable one stops the program before it
  // starts; each stretch of work reads it again when another program replaced it.
  s.loaded_stamp_ = StampOf(s.state_.Path(s.machine_->type()));
  if (!s.state_.Load(*s.machine_, error)) return nullptr;
  s.saved_values_ = s.CellValues();

  s.cable_ =
      std::make_shared<SimAudioCable>(s.options_.sim_dir, s.options_.type != kNoAudioVariant);
  s.cable_->Follow();
  s.schedule_ = std::make_shared<FaultSchedule>(s.options_.faults);
  s.schedule_->SetCable([cable = s.cable_] { return cable->Connected(); });
  s.backends_.hid = std::make_shared<FaultyHidBackend>(s.machine_->Hid(), s.schedule_);
  if (s.machine_->Video())
    s.backends_.video = std::make_shared<FaultyVideoBackend>(s.machine_->Video(), s.schedule_);
  s.backends_.usb = s.machine_->Usb();
  s.backends_.clock = s.options_.clock;
  s.backends_.library_lock_folder = s.options_.sim_dir;
  return session;
}

std::vector<uint32_t> SimAudioSession::CellValues() const {
  std::vector<uint32_t> values;
  for (const AudioCell& cell : machine_->Cells()) values.push_back(cell.value);
  return values;
}

bool SimAudioSession::TakeUp(std::string& error) {
  const FileStamp stamp = StampOf(state_.Path(machine_->type()));
  if (stamp == loaded_stamp_) return true;
  const std::vector<AudioCell> before = machine_->Cells();
  if (!state_.Load(*machine_, error)) {
    for (const AudioCell& cell : before) machine_->SetCell(cell.name, cell.value);
    return false;
  }
  loaded_stamp_ = stamp;
  saved_values_ = CellValues();
  return true;
}

void SimAudioSession::ApplyPresenceInputs() {
  if (presence_applied_) return;
  presence_applied_ = true;
  const SimPresenceInputs& presence = options_.presence;
  if (presence.headset) machine_->SetHeadset(*presence.headset);
  if (presence.input) machine_->SetInputAudio(*presence.input);
  if (presence.controller) machine_->SetController(*presence.controller);
}

platform::DeviceLockStatus SimAudioSession::Hold(const platform::LockHolder& holder,
                                                 const platform::DeviceLockWait& wait,
                                                 std::string& error) {
  const platform::DeviceLockStatus status =
      lock_.LockStateFolder(options_.sim_dir, wait, error, holder);
  if (status != platform::DeviceLockStatus::kHeld) return status;
  RemoveLeftoverTemporaries(options_.sim_dir, SimAudioStateFile::FileNames());
  cable_->Follow();
  if (!TakeUp(error)) {
    lock_.Release();
    return platform::DeviceLockStatus::kFailed;
  }
  ApplyPresenceInputs();
  return status;
}

bool SimAudioSession::SaveChanges(std::string& error) {
  std::vector<uint32_t> values = CellValues();
  if (values == saved_values_) return true;
  if (!state_.Save(*machine_, error)) return false;
  saved_values_ = std::move(values);
  loaded_stamp_ = StampOf(state_.Path(machine_->type()));
  return true;
}

bool SimAudioSession::Release(std::string& error) {
  const bool saved = !lock_.Held() || SaveChanges(error);
  lock_.Release();
  return saved;
}

std::string SimAudioSession::BusyText() const {
  return platform::DeviceBusyText("the simulated device in " + options_.sim_dir, lock_.Holder());
}

std::unique_ptr<platform::DeviceWatch> SimAudioSession::Watch() {
  return std::make_unique<SimPlugWatch>(options_.sim_dir, cable_->Plugged());
}

}  // namespace devsim
