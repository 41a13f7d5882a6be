#include "devsim/sim_profiles.h"

#include <filesystem>
#include <fstream>

#include "devsim/sim_plug_state.h"

namespace devsim {
namespace {

constexpr const char* kFlashFile = "flash.bin";
constexpr const char* kMcuFile = "mcu-application.bin";
constexpr const char* kMcuStateFile = "mcu-state";

std::optional<std::vector<uint8_t>> ReadWhole(const std::filesystem::path& path, size_t expected,
                                              std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size != expected) {
    error = path.string() + ": not a simulated device state file of " + std::to_string(expected) + " bytes";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(expected);
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(expected))) {
    error = path.string() + ": cannot be read";
    return std::nullopt;
  }
  return bytes;
}

bool WriteWhole(const std::filesystem::path& path, const void* data, size_t size, std::string& error) {
  const std::filesystem::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)) || !out.flush()) {
      error = temporary.string() + ": cannot be written";
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) error = path.string() + ": " + ec.message();
  return !ec;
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

void ApplySimProfile(const SimProfile& profile, SimMachine& machine) {
  if (profile.port == SimCapturePort::kAbsent) machine.hid.RemoveDevice(kSimBridgePath);
  if (profile.working_mode) machine.mcu->SetRegister(kMcuRegWorking, 1);
  if (profile.blank_mcu) machine.mcu->EraseApplication();
}

void UnplugSimCapture(SimMachine& machine) {
  machine.hid.RemoveDevice(kSimBridgePath);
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
  if (!ReadSimPlugged(directory_)) UnplugSimCapture(machine);
  const std::filesystem::path dir(directory_);
  if (auto flash = ReadWhole(dir / kFlashFile, kSimFlashSize, error)) machine.flash->Store(0, *flash);
  if (!error.empty()) return false;
  if (auto app = ReadWhole(dir / kMcuFile, kMcuAppSize, error)) {
    std::ifstream state(dir / kMcuStateFile);
    std::string word;
    state >> word;
    if (word == "blank") {
      machine.mcu->SetApplication(*app);
      machine.mcu->EraseApplication();
    } else {
      machine.mcu->SetApplication(*app);
    }
  }
  return error.empty();
}

bool SimStateDir::Save(const SimMachine& machine, std::string& error) const {
  const std::filesystem::path dir(directory_);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = directory_ + ": " + ec.message();
    return false;
  }
  {
    const std::vector<uint8_t> flash = machine.flash->Contents();
    if (!WriteWhole(dir / kFlashFile, flash.data(), flash.size(), error)) return false;
  }
  const std::vector<uint8_t> app = machine.mcu->Application();
  if (!WriteWhole(dir / kMcuFile, app.data(), app.size(), error)) return false;
  const std::string state = machine.mcu->HoldsApplication() ? "application\n" : "blank\n";
  return WriteWhole(dir / kMcuStateFile, state.data(), state.size(), error);
}

}  // namespace devsim
