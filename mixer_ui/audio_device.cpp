/*
 * Builds the audio layer over either the machine's own HID, video and USB backends or a simulated
 * machine, and runs detection and release on it. The simulated device can keep its values in a
 * state file that other programs also change. BeforeOperation loads that file when its stamp
 * differs from the remembered one, and AfterOperation saves when the cell values differ from the
 * remembered ones, so both must surround each stretch of device work.
 */
#include "mixer_ui/audio_device.h"

#include <sys/stat.h>

#include <filesystem>

#include "audio/hid_identities.h"
#include "devsim/sim_plug_state.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/udev_usb_backend.h"
#include "platform/linux/v4l2_video_backend.h"
#include "vendorlib/library_lock.h"

namespace mixer {

SystemAudioDevice::SystemAudioDevice() {
  audio::AudioEnvironment environment;
  environment.hid = std::make_shared<platform::HidrawBackend>();
  environment.video = std::make_shared<platform::V4l2VideoBackend>();
  environment.usb = std::make_shared<platform::UdevUsbBackend>();
  environment.clock = std::make_shared<platform::RealClock>();
  environment.lock_directory = vendorlib::DefaultLockDirectory();
  audio_ = std::make_unique<audio::AudioContext>(std::move(environment));
}

bool SystemAudioDevice::Detect() {
  const auto identities = audio::AudioHidIdentities();
  return audio::FindAudioDevice(*audio_, identities);
}

void SystemAudioDevice::Release() {
  audio::TAVRO_Audio_Release(*audio_);
}

SimulatedAudioDevice::SimulatedAudioDevice(SimulatedDeviceOptions options, std::string& error)
    : options_(std::move(options)) {
  // The list must be filled before back() is called on it below.
  if (options_.identities.empty()) {
    const auto identities = audio::AudioHidIdentities();
    options_.identities.assign(identities.begin(), identities.end());
  }
  devsim::SimAudioMachineOptions machine_options;
  // The simulated bridge answers to the last identity tried, the product's own.
  machine_options.bridge_vendor_id = options_.identities.back().vendor_id;
  machine_options.bridge_product_id = options_.identities.back().product_id;
  sim_ = std::make_shared<devsim::SimAudioMachine>(options_.type, machine_options);
  sim_->SetRecording(options_.keep_request_records);

  std::string lock_directory = options_.lock_directory;
  if (!options_.sim_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.sim_dir, ec);
    if (ec) {
      error = options_.sim_dir + ": " + ec.message();
      // An empty sim_dir turns the device into a memory-only one: no state file is made, the lock
      // goes to the temporary folder unless a folder was given, and Detect skips the plugged
      // check.
      options_.sim_dir.clear();
    } else {
      state_ = std::make_unique<devsim::SimAudioStateFile>(options_.sim_dir);
      if (lock_directory.empty()) lock_directory = options_.sim_dir;
    }
  }
  if (lock_directory.empty()) lock_directory = std::filesystem::temp_directory_path().string();

  audio::AudioEnvironment environment;
  environment.hid = sim_->Hid();
  environment.video = sim_->Video();
  environment.usb = sim_->Usb();
  environment.clock = options_.clock;
  environment.waiter = options_.waiter;
  environment.lock_directory = lock_directory;
  audio_ = std::make_unique<audio::AudioContext>(std::move(environment));
  // Without state_ the stamp below is nullopt and both operation hooks return at once, so a file
  // that failed to load is not overwritten by them.
  if (state_ && !state_->Load(*sim_, error)) state_.reset();
  loaded_stamp_ = StateFileStamp();
  saved_values_ = CellValues();
}

bool SimulatedAudioDevice::Detect() {
  if (!options_.sim_dir.empty() && !devsim::ReadSimPlugged(options_.sim_dir)) return false;
  return audio::FindAudioDevice(*audio_, options_.identities);
}

void SimulatedAudioDevice::Release() {
  audio::TAVRO_Audio_Release(*audio_);
}

std::optional<SimulatedAudioDevice::FileStamp> SimulatedAudioDevice::StateFileStamp() const {
  if (!state_) return std::nullopt;
  struct stat status {};
  if (::stat(state_->Path(sim_->type()).c_str(), &status) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.inode = static_cast<uint64_t>(status.st_ino);
  // Seconds are widened to 64 bits before the multiplication: 2 s and 5 ns give 2000000005.
  stamp.modified_ns =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.size = static_cast<int64_t>(status.st_size);
  return stamp;
}

std::vector<uint32_t> SimulatedAudioDevice::CellValues() const {
  std::vector<uint32_t> values;
  for (const devsim::AudioCell& cell : sim_->Cells()) values.push_back(cell.value);
  return values;
}

void SimulatedAudioDevice::BeforeOperation() {
  if (!state_) return;
  const std::optional<FileStamp> stamp = StateFileStamp();
  // A missing file keeps the current values. A file that appears later is loaded, because its
  // stamp differs from an empty loaded_stamp_.
  if (!stamp || stamp == loaded_stamp_) return;
  // Another program changed the device: take up its values. A file that cannot be read (a
  // half-edited one, say) leaves the device as it was.
  std::string error;
  if (state_->Load(*sim_, error)) saved_values_ = CellValues();
  // Set even when the load failed, so an unreadable file is tried once and then again only after
  // it changes. The stamp was taken before the load, so a replacement made during it still shows
  // as a change next time.
  loaded_stamp_ = stamp;
}

void SimulatedAudioDevice::AfterOperation() {
  if (!state_) return;
  std::vector<uint32_t> values = CellValues();
  if (values == saved_values_) return;
  std::string error;
  // Returning before saved_values_ is updated keeps the difference visible, so the next call tries
  // the save again.
  if (!state_->Save(*sim_, error)) return;
  saved_values_ = std::move(values);
  // Taking the new file's stamp keeps the next BeforeOperation from loading this program's own
  // save.
  loaded_stamp_ = StateFileStamp();
}

}  // namespace mixer
