#pragma once

#include <string>

namespace devsim {

// Whether the simulated device is plugged in, kept in its state folder as the file "plugged"
// holding "1" or "0". A folder without the file holds a plugged-in device. The windows watch
// this file for arrival and removal notices; `burnbox-cli plug|unplug` writes it.
std::string SimPlugStatePath(const std::string& sim_dir);

// The plugged state in `sim_dir`; true when the file is missing or unreadable.
bool ReadSimPlugged(const std::string& sim_dir);

// Writes the state (the folder is created when missing) through a temporary file and a rename,
// so a reader never sees half a file. False with `error` set when it cannot be written.
bool WriteSimPlugged(const std::string& sim_dir, bool plugged, std::string& error);

}  // namespace devsim
