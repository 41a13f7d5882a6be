#include "firmware/firmware_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string_view>

namespace firmware {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `name` ends in `suffix` ("." and the extension, lower case), case ignored.
bool HasSuffix(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (Lower(tail[i]) != suffix[i]) return false;
  }
  return true;
}

bool IsDirectory(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat info {};
  return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

FirmwareSearch FindFirmwareFiles(const std::string& directory) {
  FirmwareSearch found;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    const bool hex = !found.usb_image_found && HasSuffix(name, ".hex");
    const bool bin = !found.mcu_image_found && HasSuffix(name, ".bin");
    if ((!hex && !bin) || IsDirectory(dir.get(), *entry)) continue;
    if (hex) {
      found.usb_image_found = true;
      found.usb_image_name = name;
      found.usb_image_path = Join(directory, found.usb_image_name);
    } else {
      found.mcu_image_found = true;
      found.mcu_image_name = name;
      found.mcu_image_path = Join(directory, found.mcu_image_name);
    }
  }
  return found;
}

}  // namespace firmware
