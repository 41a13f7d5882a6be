#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "apps/burnbox-cli/cli_args.h"
#include "platform/device_session.h"

namespace burnbox_cli {

// The device the tool works on, as the options choose it (apps/device_session), held for the
// whole run: a second program is refused or waits, and the simulated device's changes are
// written through as they happen.
class DeviceSession {
 public:
  DeviceSession() = default;
  DeviceSession(const DeviceSession&) = delete;
  DeviceSession& operator=(const DeviceSession&) = delete;
  ~DeviceSession();

  // Sets the session up as the arguments say and takes the device. False with `error` when
  // the state folder is not a folder or holds a bad file, the device is in use, or the trace
  // file is unusable.
  bool Open(const CliArgs& args, uint16_t vendor_id, uint16_t product_id, std::string& error);
  // Ends the hold; false with `error` when a change of the simulated device was not written.
  bool Save(std::string& error);
  // Takes the device again after Save, for the rest of the run, as Open did (waiting when the
  // options say so). False with `error` when it is in use or cannot be locked. The backends
  // may be new ones: the device must be opened again.
  bool HoldAgain(const CliArgs& args, std::string& error);
  bool TraceWritten() { return !session_ || session_->TraceWritten(); }
  void Replug() { session_->Replug(); }

  platform::HidBackend& Hid() { return *backends_.hid; }
  platform::UsbTreeBackend& Usb() { return *backends_.usb; }
  platform::Clock& Clock() { return *backends_.clock; }
  bool Simulated() const { return session_ && session_->Simulated(); }
  // Where the simulated device keeps the USB-string copy; empty for the real device.
  std::string DataFolder() const { return session_ ? session_->DataFolder() : std::string(); }

 private:
  std::unique_ptr<platform::DeviceSession> session_;
  platform::DeviceBackends backends_;
};

}  // namespace burnbox_cli
