#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "apps/burnbox-cli/cli_args.h"
#include "devsim/sim_machine.h"
#include "devsim/sim_profiles.h"
#include "platform/clock.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"

namespace burnbox_cli {

// The machine the tool works on: the real one (hidraw, udev), or the simulated capture device
// with its state loaded from and saved to --sim-dir, and the wire trace file.
class DeviceSession {
 public:
  DeviceSession() = default;
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;
  ~DeviceSession();

  // Sets the session up as the arguments say; false with `error` on a bad profile, an
  // unreadable state folder or trace file.
  bool Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id, std::string& error);
  // Saves the simulated device's state; false with `error` when it cannot be written.
  bool Save(std::string& error);
  // What a re-plug does to the simulated device: the MCU restarts its new application.
  void Replug();

  platform::HidBackend& Hid() { return *hid_; }
  platform::UsbTreeBackend& Usb() { return *usb_; }
  platform::Clock& Clock() { return *clock_; }
  bool Simulated() const { return sim_ != nullptr; }
  // The simulated device's state folder; empty for the real device.
  const std::string& SimDirectory() const { return sim_directory_; }

 private:
  std::unique_ptr<platform::Clock> clock_;
  std::unique_ptr<devsim::SimMachine> sim_;
  std::unique_ptr<devsim::SimStateDir> state_;
  std::unique_ptr<platform::HidBackend> hid_owned_;
  std::unique_ptr<platform::UsbTreeBackend> usb_owned_;
  platform::HidBackend* hid_ = nullptr;
  platform::UsbTreeBackend* usb_ = nullptr;
  FILE* trace_ = nullptr;
  std::string sim_directory_;
};

}  // namespace burnbox_cli
