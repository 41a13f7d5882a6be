#include "firmware/image_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "firmware/flash_area.h"

namespace firmware {

std::string LoadProblem(const FirmwareFile& file, const std::string& name) {
  const std::string image = "The firmware image " + name;
  switch (file.load_error) {
    case 0:
      break;
    case EISDIR:
      return image + " is a folder, not a file.";
    case EINVAL:
      return image + " is not a regular file (a pipe or a device), so it is not read.";
    case EFBIG:
      return image + " is larger than any flash the updater knows, so it is not read.";
    default:
      return image + " cannot be read: " + std::strerror(file.load_error) + ".";
  }
  if (file.length == 0) return image + " is empty.";
  return {};
}

std::string ImageProblem(const FirmwareFile& file, const std::string& name, ImageKind kind) {
  if (std::string problem = LoadProblem(file, name); !problem.empty()) return problem;
  const uint32_t version_end = kind == ImageKind::kUsb ? kImageVersionOffset + kImageVersionLength
                                                       : kMcuImageVersionOffset + 2;
  if (file.length >= version_end) return {};
  char text[160];
  std::snprintf(text, sizeof text,
                " is %u bytes long and ends before its version (which lies at 0x%X), so it is "
                "not a complete image.",
                file.length,
                kind == ImageKind::kUsb ? kImageVersionOffset : kMcuImageVersionOffset);
  return "The firmware image " + name + text;
}

void AppendSentence(std::string& text, const std::string& sentence) {
  if (sentence.empty()) return;
  if (!text.empty()) text += ' ';
  text += sentence;
}

}  // namespace firmware
