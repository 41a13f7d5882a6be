#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/sim_machine.h"

namespace devsim {

// A named state of the simulated capture device, chosen with --simulate=NAME.
struct SimProfile {
  std::string name;
  SimCapturePort port = SimCapturePort::kRootUsb3;
  bool working_mode = false;  // the MCU reports that video is in use
  bool blank_mcu = false;     // the MCU holds no application and runs its boot loader
};

// The known profiles, the default ("usb3") first.
std::vector<SimProfile> SimProfiles();
// The profile called `name`; nullopt for an unknown name.
std::optional<SimProfile> FindSimProfile(std::string_view name);

// Applies what the profile says about the device to a machine made with its port.
void ApplySimProfile(const SimProfile& profile, SimMachine& machine);

// Takes the capture device off the machine, as pulling its cable does: its HID interface is
// no longer listed (open connections fail) and its node leaves the USB tree.
void UnplugSimCapture(SimMachine& machine);

// The simulated device's persistent state in a folder: the flash content and the MCU's
// application, kept between runs so that a second run sees what the first wrote. The files
// follow the rules of sim_state_files.h. What a profile applies to the machine for one run is
// not state: only what the host wrote to the device is saved (MarkSaved, SaveChanges).
class SimStateDir {
 public:
  explicit SimStateDir(std::string directory) : directory_(std::move(directory)) {}

  // Loads what the folder holds into the machine (nothing when the folder is new): the flash,
  // the MCU's application (which starts, as after plugging the device in) and, when the folder
  // says the device is unplugged, takes the device off the machine. False, with `error` set,
  // when a file is there but is not a regular file, is unreadable or of the wrong size.
  bool Load(SimMachine& machine, std::string& error) const;
  // Writes the machine's flash and MCU application into the folder (created when missing).
  bool Save(const SimMachine& machine, std::string& error) const;

  // Takes the machine as it is now as what the folder holds (after Load and the profile).
  void MarkSaved(const SimMachine& machine);
  // Writes the parts (flash, MCU) that the host changed since MarkSaved or the last
  // SaveChanges; writes nothing when nothing changed. Called after every exchange, it keeps
  // the folder as current as a real device's flash would be if the program were killed.
  bool SaveChanges(const SimMachine& machine, std::string& error);
  // How many times SaveChanges wrote (or tried to write) a file, so that a caller that keeps
  // the files' stamps looks at them again only after a write.
  uint64_t ChangeWrites() const { return change_writes_; }

  // The names of the files the folder keeps.
  static std::vector<std::string> FileNames();
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
  uint64_t saved_flash_ = 0;
  uint64_t saved_mcu_ = 0;
  uint64_t change_writes_ = 0;
};

}  // namespace devsim
