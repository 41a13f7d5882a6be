/*
 * Applies named profiles to a simulated machine and keeps its flash and MCU application in a
 * folder between runs. The order is Load, then ApplySimProfile, then MarkSaved, then SaveChanges
 * after exchanges. SaveChanges compares the generation counters of flash and MCU with the saved
 * ones and writes the part that moved, while Save writes both regardless.
 */
#include "devsim/sim_profiles.h"

#include <span>

#include "devsim/sim_plug_state.h"
#include "devsim/sim_state_files.h"

namespace devsim {
namespace {

constexpr const char* kFlashFile = "flash.bin";
constexpr const char* kMcuFile = "mcu-application.bin";
constexpr const char* kMcuStateFile = "mcu-state";
constexpr size_t kMcuStateMaxBytes = 64;

// A state file of exactly `expected` bytes; nullopt when there is none or (with `error` set)
// when it is not one.
std::optional<std::vector<uint8_t>> ReadWhole(const std::string& path, size_t expected,
                                              std::string& error) {
  std::vector<uint8_t> bytes;
  switch (ReadStateFile(path, expected, bytes, error)) {
    case StateFileStatus::kMissing:
      return std::nullopt;
    case StateFileStatus::kBad:
      return std::nullopt;
    case StateFileStatus::kRead:
      break;
  }
  // Refuses a file that could be read but has another length, such as 100 bytes where the MCU's
  // application needs 114688.
  if (bytes.size() != expected) {
    error = path + ": not a simulated device state file of " + std::to_string(expected) + " bytes";
    return std::nullopt;
  }
  return bytes;
}

bool WriteFlash(const std::string& dir, const SimMachine& machine, std::string& error) {
  const std::vector<uint8_t> flash = machine.flash->Contents();
  return WriteStateFile(dir + "/" + kFlashFile, flash, error);
}

// The application and the word that says whether the MCU holds it. Of the two files, the one
// that makes the MCU look blank is written first, so a writer killed between them leaves an
// MCU that asks for its update again rather than one that runs half an image.
bool WriteMcu(const std::string& dir, const SimMachine& machine, std::string& error) {
  const std::vector<uint8_t> app = machine.mcu->Application();
  const bool holds = machine.mcu->HoldsApplication();
  const std::string word = holds ? "application\n" : "blank\n";
  const std::span<const uint8_t> state(reinterpret_cast<const uint8_t*>(word.data()), word.size());
  if (holds) {
    return WriteStateFile(dir + "/" + kMcuFile, app, error) &&
           WriteStateFile(dir + "/" + kMcuStateFile, state, error);
  }
  return WriteStateFile(dir + "/" + kMcuStateFile, state, error) &&
         WriteStateFile(dir + "/" + kMcuFile, app, error);
}

}  // namespace

std::vector<SimProfile> SimProfiles() {
  return {
      {"usb3", SimCapturePort::kRootUsb3, false, false},
      {"usb3-hub", SimCapturePort::kBehindUsb3Hub, false, false},
      {"usb2", SimCapturePort::kRootUsb2, false, false},
      {"working", SimCapturePort::kRootUsb3, true, false},
      {"blank-mcu", SimCapturePort::kRootUsb3, false, true},
      {"unplugged", SimCapturePort::kAbsent, false, false},
  };
}

std::optional<SimProfile> FindSimProfile(std::string_view name) {
  for (SimProfile& profile : SimProfiles()) {
    if (profile.name == name) return profile;
  }
  return std::nullopt;
}

// Belongs after Load, whose SetApplication could otherwise bring a blank MCU back to a running
// application.
void ApplySimProfile(const SimProfile& profile, SimMachine& machine) {
  // The machine's USB tree was already filled from the same port, so the HID interface is what is
  // left to remove.
  if (profile.port == SimCapturePort::kAbsent) machine.hid.RemoveDevice(kSimBridgePath);
  if (profile.working_mode) machine.mcu->SetRegister(kMcuRegWorking, 1);
  if (profile.blank_mcu) machine.mcu->EraseApplication();
}

void UnplugSimCapture(SimMachine& machine) {
  machine.hid.RemoveDevice(kSimBridgePath);
  // The bridge object outlives its removed interface, so its IDs can still find the USB node.
  const platform::HidAttributes ids = machine.bridge->Attributes();
  const auto devices = machine.usb.ListUsbDevices();
  if (!devices) return;
  for (const platform::UsbDeviceInfo& device : *devices) {
    if (device.vendor_id == ids.vendor_id && device.product_id == ids.product_id) {
      machine.usb.Unplug(device.name);
      return;
    }
  }
}

bool SimStateDir::Load(SimMachine& machine, std::string& error) const {
  // The checks below take an empty error to mean that a file is merely missing, so text left by
  // the caller would look like a failure.
  error.clear();
  if (!ReadSimPlugged(directory_)) UnplugSimCapture(machine);
  if (auto flash = ReadWhole(directory_ + "/" + kFlashFile, kSimFlashSize, error))
    machine.flash->Store(0, *flash);
  if (!error.empty()) return false;
  auto app = ReadWhole(directory_ + "/" + kMcuFile, kMcuAppSize, error);
  if (!error.empty()) return false;
  // With no application file, the state word is not read and the MCU stays as it is.
  if (!app) return true;
  std::vector<uint8_t> state;
  // A missing state file leaves the word empty, and the application then counts as held.
  if (ReadStateFile(directory_ + "/" + kMcuStateFile, kMcuStateMaxBytes, state, error) ==
      StateFileStatus::kBad) {
    return false;
  }
  const std::string word(state.begin(), state.end());
  machine.mcu->SetApplication(*app);
  // For "blank\n" the bytes just set are wiped to 0xFF and the MCU starts in its boot loader, so a
  // half-programmed image does not survive a reload.
  if (word.starts_with("blank")) machine.mcu->EraseApplication();
  return true;
}

// Leaves the saved generations alone: without a MarkSaved afterwards, SaveChanges may write the
// same content again.
bool SimStateDir::Save(const SimMachine& machine, std::string& error) const {
  return PrepareStateFolder(directory_, error) && WriteFlash(directory_, machine, error) &&
         WriteMcu(directory_, machine, error);
}

void SimStateDir::MarkSaved(const SimMachine& machine) {
  saved_flash_ = machine.flash->Generation();
  saved_mcu_ = machine.mcu->Generation();
}

bool SimStateDir::SaveChanges(const SimMachine& machine, std::string& error) {
  // Read before the content is written, so a change during the write leaves the device's
  // generation ahead and is written by the next call.
  const uint64_t flash = machine.flash->Generation();
  if (flash != saved_flash_) {
    ++change_writes_;
    // On failure the saved generation stays behind, so the next call tries again; the MCU part is
    // not reached until the flash is written.
    if (!WriteFlash(directory_, machine, error)) return false;
    saved_flash_ = flash;
  }
  const uint64_t mcu = machine.mcu->Generation();
  if (mcu != saved_mcu_) {
    ++change_writes_;
    if (!WriteMcu(directory_, machine, error)) return false;
    saved_mcu_ = mcu;
  }
  return true;
}

// The plug file is not in this list; WriteSimPlugged handles it separately.
std::vector<std::string> SimStateDir::FileNames() {
  return {kFlashFile, kMcuFile, kMcuStateFile};
}

}  // namespace devsim
