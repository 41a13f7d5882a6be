#pragma once

#include <string>
#include <vector>

#include "firmware/problem.h"

namespace firmware {

// What the last search of the firmware directory found. The flags keep their value until the
// next search.
struct FirmwareSearch {
  bool usb_image_found = false;
  std::string usb_image_name;  // bare file name of the "*.hex" match (the "Burn File" text)
  std::string usb_image_path;  // the same, joined to the searched directory
  bool mcu_image_found = false;
  std::string mcu_image_name;  // "*.bin" match
  std::string mcu_image_path;
  // The other matches, which are not used (in name order).
  std::vector<std::string> usb_images_not_taken;
  std::vector<std::string> mcu_images_not_taken;
};

// Searches `directory` (the working directory is ".") for "*.hex" and "*.bin" and takes, for
// each, the first match by name: the order in which the system the files come from lists a
// folder (letter case aside), where the order of a Linux directory listing is arbitrary. Names
// match without regard to case; directories are skipped. A directory that cannot be listed
// finds nothing.
FirmwareSearch FindFirmwareFiles(const std::string& directory);

// For each kind of image with matches that were not taken (the *.hex images first), a
// kSeveralImages problem naming the one used and the others; empty when there were none.
Problems SeveralImagesNotice(const FirmwareSearch& found);

// The debug trace of those problems: "Several *.hex images are in the folder: a.hex is used,
// b.hex is not." for each kind, joined by a space, without a line end.
std::string SeveralImagesTrace(const Problems& several);

}  // namespace firmware
