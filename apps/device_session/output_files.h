#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "apps/device_session/session_options.h"

namespace app_session {

// The files of the simulated device's state folder that any of the four programs reads or
// writes: the bridge's flash and MCU files, the audio variants' state files, the plugged state
// and the folder's lock (whose holder record tells other programs who holds the device).
std::vector<std::filesystem::path> SimStateFiles(const SessionOptions& options);

// The trace (--trace) and the recording (--record) may not overwrite a file the run reads or
// writes: the simulated device's state files and lock, and `also` (the images, a dump). False
// with `error` naming the option and the file.
bool CheckOutputFiles(const SessionOptions& options, const std::vector<std::filesystem::path>& also,
                      std::string& error);

}  // namespace app_session
