/*
 * Gives a caller one clock, HID backend and USB backend to work on, taken from the system or from
 * a simulated machine. The raw pointers hid_ and usb_ select what is in use: the owned system
 * objects, or members of machine_. A re-plug replaces machine_, so BuildMachine sets both pointers
 * anew along with it, while clock_ stays the same for the host's life.
 */
#include "updater_ui/device_host.h"

#include <filesystem>
#include <utility>

#include "devsim/sim_plug_state.h"
#include "platform/linux/hidraw_backend.h"
#include "platform/linux/udev_usb_backend.h"

namespace updater_ui {

std::unique_ptr<DeviceHost> DeviceHost::ForSystem() {
  std::unique_ptr<DeviceHost> host(new DeviceHost());
  host->clock_ = std::make_unique<platform::RealClock>();
  host->hid_owned_ = std::make_unique<platform::HidrawBackend>();
  host->usb_owned_ = std::make_unique<platform::UdevUsbBackend>();
  host->hid_ = host->hid_owned_.get();
  host->usb_ = host->usb_owned_.get();
  return host;
}

std::unique_ptr<DeviceHost> DeviceHost::ForSimulation(const std::string& profile,
                                                      const std::string& sim_dir,
                                                      uint16_t vendor_id, uint16_t product_id,
                                                      SimTime time, std::string& error) {
  const auto found = devsim::FindSimProfile(profile);
  if (!found) {
    error = "unknown simulation profile '" + profile + "'";
    return nullptr;
  }
  std::unique_ptr<DeviceHost> host(new DeviceHost());
  if (time == SimTime::kRealTime) {
    host->clock_ = std::make_unique<platform::RealClock>();
  } else {
    host->clock_ = std::make_unique<platform::VirtualClock>();
  }
  // An empty folder name becomes ".", since Simulated() takes an empty sim_dir_ to mean the real
  // machine.
  host->sim_dir_ = sim_dir.empty() ? std::string(".") : sim_dir;
  // The folder is watched for the device's plugged state, so it must be there from the start.
  std::error_code ignored;
  std::filesystem::create_directories(host->sim_dir_, ignored);
  host->profile_ = *found;
  host->vendor_id_ = vendor_id;
  host->product_id_ = product_id;
  if (!host->BuildMachine(error)) return nullptr;
  // What the profile says about the MCU's content holds for the start only; later the folder
  // says what it holds.
  host->profile_.blank_mcu = false;
  return host;
}

DeviceHost::~DeviceHost() = default;

bool DeviceHost::BuildMachine(std::string& error) {
  devsim::SimMachineOptions options;
  options.clock = clock_.get();
  options.port = profile_.port;
  auto machine = std::make_unique<devsim::SimMachine>(vendor_id_, product_id_, options);
  machine->trace->SetRecording(false);
  // The state is loaded into a local machine, so a failed load leaves machine_, hid_ and usb_ as
  // they were. The profile is applied afterwards, on top of what was loaded.
  if (!devsim::SimStateDir(sim_dir_).Load(*machine, error)) return false;
  devsim::ApplySimProfile(profile_, *machine);
  plugged_ = devsim::ReadSimPlugged(sim_dir_);
  machine_ = std::move(machine);
  hid_ = &machine_->hid;
  usb_ = &machine_->usb;
  return true;
}

bool DeviceHost::FollowPlugState(std::string& error) {
  if (!machine_) return true;
  const bool plugged = devsim::ReadSimPlugged(sim_dir_);
  // The exchange uses the notice up in this call. It matters only while plugged_ is still true;
  // after a removal already followed, the plain comparison below finds the return.
  const bool replugged = std::exchange(removal_seen_, false) && plugged_;
  if (plugged == plugged_ && !replugged) return true;
  if (!plugged) {
    devsim::UnplugSimCapture(*machine_);
    plugged_ = false;
    return true;
  }
  // BuildMachine reads the folder again, so pending changes must be written there first or the new
  // machine would start without them.
  if (!SaveIfChanged(error)) return false;
  return BuildMachine(error);
}

bool DeviceHost::SaveIfChanged(std::string& error) {
  if (!machine_ || !changed_) return true;
  if (!devsim::SimStateDir(sim_dir_).Save(*machine_, error)) return false;
  changed_ = false;
  return true;
}

}  // namespace updater_ui
