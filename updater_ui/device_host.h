#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devsim/sim_machine.h"
#include "devsim/sim_profiles.h"
#include "platform/clock.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"

namespace updater_ui {

// How the simulated device's waits pass: at once (tests), or in real time, as a real device
// takes them, so that a person can follow an update.
enum class SimTime { kVirtual, kRealTime };

// The machine the window works on: the real one (hidraw, the udev USB tree, real time), or
// the simulated capture device in virtual time, whose flash and MCU application live in a
// state folder between runs and whose "plugged" file says whether it is plugged in.
class DeviceHost {
 public:
  // The real machine.
  static std::unique_ptr<DeviceHost> ForSystem();
  // The simulated machine with the profile's port and the state that `sim_dir` holds (the
  // folder is made when missing). Null, with `error` set, for an unknown profile or a state
  // folder that cannot be read.
  static std::unique_ptr<DeviceHost> ForSimulation(const std::string& profile,
                                                   const std::string& sim_dir, uint16_t vendor_id,
                                                   uint16_t product_id, SimTime time,
                                                   std::string& error);

  DeviceHost(const DeviceHost&) = delete;
  DeviceHost& operator=(const DeviceHost&) = delete;
  ~DeviceHost();

  platform::HidBackend& Hid() { return *hid_; }
  platform::UsbTreeBackend& Usb() { return *usb_; }
  platform::Clock& Clock() { return *clock_; }

  bool Simulated() const { return !sim_dir_.empty(); }
  const std::string& SimDirectory() const { return sim_dir_; }
  // The simulated machine (null for the real one). It changes when the device is plugged in
  // again, so do not keep the pointer across FollowPlugState.
  devsim::SimMachine* Machine() { return machine_.get(); }

  // Before a refresh: follows the simulated device's "plugged" file. A device pulled out
  // leaves the machine (connections to it fail); one plugged in comes back with what the
  // folder holds, its MCU starting the application it holds, as after a re-plug. False, with
  // `error`, when the state cannot be saved or loaded.
  bool FollowPlugState(std::string& error);
  // A removal notice came: even when the device is plugged in again before the next refresh,
  // that refresh finds it re-plugged (its MCU restarted).
  void NoteRemoval() { removal_seen_ = true; }

  // The simulated device has been written to (a worker ran): its state is saved by the next
  // SaveIfChanged.
  void MarkChanged() { changed_ = true; }
  // Saves the simulated device's flash and MCU state into its folder when it changed.
  bool SaveIfChanged(std::string& error);

 private:
  DeviceHost() = default;
  bool BuildMachine(std::string& error);

  std::unique_ptr<platform::Clock> clock_;
  std::unique_ptr<platform::HidBackend> hid_owned_;
  std::unique_ptr<platform::UsbTreeBackend> usb_owned_;
  platform::HidBackend* hid_ = nullptr;
  platform::UsbTreeBackend* usb_ = nullptr;

  // The simulated machine.
  std::string sim_dir_;
  devsim::SimProfile profile_;
  uint16_t vendor_id_ = 0;
  uint16_t product_id_ = 0;
  std::unique_ptr<devsim::SimMachine> machine_;
  bool plugged_ = true;
  bool removal_seen_ = false;
  bool changed_ = false;
};

}  // namespace updater_ui
