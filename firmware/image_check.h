#pragma once

#include <optional>
#include <string>

#include "firmware/firmware_file.h"
#include "firmware/problem.h"

namespace firmware {

// Why the image just loaded into `file` cannot be used at all, naming it by `name`: it could
// not be opened or read whole (a folder, a pipe or device, no permission, larger than any
// flash), or it is empty. Nothing when it was loaded.
std::optional<Problem> LoadProblem(const FirmwareFile& file, const std::string& name);

// Why the image just loaded cannot be offered for an update: LoadProblem, or an image too
// short to hold its version (a USB image ends before 0x4F0010, an MCU image before 0x802).
// Nothing when it can.
std::optional<Problem> ImageProblem(const FirmwareFile& file, const std::string& name,
                                    ImageKind kind);

}  // namespace firmware
