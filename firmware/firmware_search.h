#pragma once

#include <string>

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
};

// Searches `directory` (the working directory is ".") for "*.hex" and "*.bin" and takes, for
// each, the first entry the directory listing returns, without sorting. Names match without
// regard to case, as the firmware files' names are given on the system the files come from;
// directories are skipped. A directory that cannot be listed finds nothing.
FirmwareSearch FindFirmwareFiles(const std::string& directory);

}  // namespace firmware
