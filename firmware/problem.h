#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace firmware {

// The two kinds of firmware image the updater writes.
enum class ImageKind {
  kUsb,  // the *.hex image of the bridge's flash
  kMcu,  // the *.bin image of the MCU
};

// What stops an image, a setting, the device's USB string or a dump file from being used, or
// what the user should know about them. Each kind names the values of Problem it fills in.
enum class ProblemKind {
  kSettingsNotRegular,       // path: setting.cfg, which is there but is a folder, pipe, ...
  kSettingsUnreadable,       // path: setting.cfg, which is there but cannot be read
  kSettingsTooLarge,         // path: setting.cfg, which is larger than a settings file can be
  kSettingsBadValue,         // path: setting.cfg; name: the key; text: its value; size: the line
  kDeviceVersionUnreadable,  // no two readings of the device's versions agreed
  kImageIsFolder,            // name
  kImageNotRegular,          // name: a pipe or a device
  kImageTooLarge,            // name: larger than any flash
  kImageUnreadable,          // name, error_number
  kImageEmpty,               // name
  kImageTruncated,           // name, size: its length; limit: where its version lies
  kImageEmptyOrUnread,       // name: the USB update found no bytes of it to write
  kMcuImageTooLarge,         // name, size: its length; limit: the most the MCU holds
  kUnknownChipForWrite,      // chip_id: a flash chip whose size and sectors are not known
  kImageLargerThanFlash,     // size: the image's length; limit: the flash's size
  kNoFittingFirmwareArea,    // size: the firmware area's length from the image header (0: none)
  kImageEndsBeforeArea,      // area: kPrivateArea or kCustomizedArea
  kStringUnreadable,         // the device's USB string could not be read, and would be overwritten
  kStringCopyFailed,         // path, error_number: where keeping its copy failed (path empty: no
                             // state folder is known); the update would overwrite the string
  kStringNotRestored,        // text: the string; path: where its copy is (empty: none was kept)
  kDumpNotReadBack,          // path: the dump file
  kDumpUnreliable,           // path: the dump file, which does not hold what the flash holds
  kDumpNotWrittenWhole,      // path: the dump file
  kSeveralImages,            // image, name: the image used; others: the ones not used, by name
  kNoImage,                  // path: the folder that holds no firmware image at all
};

// One problem as data; the program that shows it picks the words. The members of class type
// carry `{}` so that a designated initialiser may leave them out without a warning.
struct Problem {
  ProblemKind kind = ProblemKind::kImageEmpty;
  std::string name{};  // an image's file name
  std::string path{};  // a dump file, a state folder or the file of the string's copies
  std::string text{};  // a text the problem carries (see its kind)
  int error_number = 0;
  uint64_t size = 0;
  uint32_t limit = 0;
  uint32_t chip_id = 0;
  size_t area = 0;  // an index into kFlashAreas
  ImageKind image = ImageKind::kUsb;
  std::vector<std::string> others{};
};

using Problems = std::vector<Problem>;

}  // namespace firmware
