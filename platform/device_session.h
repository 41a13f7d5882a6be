#pragma once

// What a program needs from the machine to work with the capture device, chosen once at its
// start (in apps/): the real machine (hidraw, V4L2, the udev USB tree, real time) or the
// simulated device (its state folder, plug state, faults and wire trace). Everything above
// this interface is the same for both.
//
// A program takes the device for each stretch of work (Hold ... Release): the device lock, so
// that two programs never interleave their exchanges, and, for the simulated device, what
// other programs wrote to its state folder before and what this stretch changed after.
// Plain C++; no Qt.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/device_lock.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"
#include "platform/video_backend.h"

namespace platform {

// The devices a program reaches through its session.
struct DeviceBackends {
  std::shared_ptr<HidBackend> hid;
  std::shared_ptr<VideoBackend> video;  // null where the program has no capture filters
  std::shared_ptr<UsbTreeBackend> usb;
  std::shared_ptr<Clock> clock;
  std::string library_lock_folder;  // where the device library's lock lives
};

// A device the program looks for (the HID identity it answers to).
struct DeviceIdentity {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

enum class DeviceNotice { kArrived, kRemoved };

// Device arrival and removal notices: a descriptor that becomes readable when notices wait
// (for a poll loop or a QSocketNotifier), and the notices themselves.
class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
  // -1 when nothing can be watched.
  virtual int Fd() const = 0;
  // The notices that arrived since the last call, oldest first; never blocks.
  virtual std::vector<DeviceNotice> Take() = 0;
};

class DeviceSession {
 public:
  virtual ~DeviceSession() = default;

  // The backends of the device. The simulated device may replace them when it is plugged in
  // again: take them afresh after each Hold.
  virtual DeviceBackends Backends() = 0;

  // The devices the program looks for; a real device's lock covers their nodes.
  virtual void SetIdentities(std::vector<DeviceIdentity> identities) = 0;

  // Takes the device for a stretch of work, as `holder` says (its kind of hold tells a refused
  // program whether waiting is worth it), waiting as `wait` says. For the simulated device,
  // what other programs wrote since the last stretch is taken up, and a device plugged in
  // again comes back. kFailed with `error` when the lock or the state folder cannot be used.
  virtual DeviceLockStatus Hold(const LockHolder& holder, const DeviceLockWait& wait,
                                std::string& error) = 0;
  // Ends the stretch: the simulated device's changes are in its folder (they are written
  // through as they happen), and the lock is given back. False with `error` when a change
  // could not be written during the stretch.
  virtual bool Release(std::string& error) = 0;
  virtual bool Held() const = 0;
  // Who holds the device when Hold found it busy.
  virtual LockHolder BusyHolder() const = 0;
  // A text for a busy device: what it is and who holds it.
  virtual std::string BusyText() const = 0;

  // The device's arrival and removal notices.
  virtual std::unique_ptr<DeviceWatch> Watch() = 0;

  virtual bool Simulated() const = 0;
  // Where copies of the device's own data (its USB string) are kept for the simulated device,
  // inside its own folder; empty for a real device (the program's folder in the user's state).
  virtual std::string DataFolder() const = 0;
  // What a re-plug does to the device (the simulated MCU restarts its new application).
  virtual void Replug() {}
  // Whether everything written to the wire trace reached its file.
  virtual bool TraceWritten() { return true; }
};

}  // namespace platform
