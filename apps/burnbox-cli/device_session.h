#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "apps/burnbox-cli/cli_args.h"
#include "apps/cli_common/device_claim.h"
#include "devsim/sim_machine.h"
#include "devsim/sim_profiles.h"
#include "platform/clock.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"

namespace burnbox_cli {

// The machine the tool works on: the real one (hidraw, udev), or the simulated capture device
// with its state in --sim-dir, and the wire trace file. Either way the device is locked for
// the session's life (DeviceClaim), so a second program is refused or waits.
class DeviceSession {
 public:
  DeviceSession() = default;
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;
  ~DeviceSession();

  // Sets the session up as the arguments say and locks the device. False with `error` when
  // the state folder is not a folder or holds a bad file, the device is in use, or the trace
  // file is unusable.
  bool Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id, std::string& error);
  // Writes what the simulated device changed and is not saved yet (the session writes its state
  // through after every exchange already); false with `error` when any state write failed.
  bool Save(std::string& error);
  // Whether everything written to the trace file reached it.
  bool TraceWritten();
  // What a re-plug does to the simulated device: the MCU restarts its new application.
  void Replug();

  platform::HidBackend& Hid() { return *hid_; }
  platform::UsbTreeBackend& Usb() { return *usb_; }
  platform::Clock& Clock() { return *clock_; }
  bool Simulated() const { return sim_ != nullptr; }
  // The simulated device's state folder; empty for the real device.
  const std::string& SimDirectory() const { return sim_directory_; }

 private:
  bool OpenSimulated(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                     std::string& error);
  bool LockRealDevice(const CliArgs& args, uint16_t vendor_id, uint16_t product_id,
                      std::string& error);
  bool OpenTrace(const CliArgs& args, const std::string& sim_dir, std::string& error);
  // After every exchange: writes the state the exchange changed.
  void WriteThrough();

  cli::DeviceClaim claim_;
  std::unique_ptr<platform::Clock> clock_;
  std::unique_ptr<devsim::SimMachine> sim_;
  std::unique_ptr<devsim::SimStateDir> state_;
  std::unique_ptr<platform::HidBackend> hid_owned_;
  std::unique_ptr<platform::UsbTreeBackend> usb_owned_;
  platform::HidBackend* hid_ = nullptr;
  platform::UsbTreeBackend* usb_ = nullptr;
  FILE* trace_ = nullptr;
  std::mutex state_mutex_;
  std::string state_error_;  // the first state write that failed
  std::string sim_directory_;
};

}  // namespace burnbox_cli
