#pragma once

#include <string>

#include "firmware/firmware_file.h"

namespace firmware {

// Why the image just loaded into `file` cannot be used at all, naming it by `name`: it could
// not be opened or read whole (a folder, a pipe or device, no permission, larger than any
// flash), or it is empty. Empty when it was loaded.
std::string LoadProblem(const FirmwareFile& file, const std::string& name);

enum class ImageKind { kUsb, kMcu };

// Why the image just loaded cannot be offered for an update: LoadProblem, or an image too
// short to hold its version (a USB image ends before 0x4F0010, an MCU image before 0x802).
// Empty when it can.
std::string ImageProblem(const FirmwareFile& file, const std::string& name, ImageKind kind);

// Appends `sentence` to `text`, with a space between them.
void AppendSentence(std::string& text, const std::string& sentence);

}  // namespace firmware
