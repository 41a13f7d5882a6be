/*
 * Lists one folder and picks at most one *.hex and one *.bin image from it. The names are gathered
 * in two lists, each list is sorted, its first name is taken and the rest are kept as not taken.
 * Those leftovers then become problems, and the problems a line of trace text.
 */
#include "firmware/firmware_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace firmware {
namespace {

// Lets unique_ptr close the listing on every return; it is not called for the null that a failed
// opendir gives.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Changes ASCII letters only, whatever the locale, so the bytes of a UTF-8 name pass through
// untouched.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `name` ends in `suffix` ("." and the extension, lower case), case ignored.
bool HasSuffix(std::string_view name, std::string_view suffix) {
  // Without this test the subtraction below would wrap for a name shorter than the suffix.
  if (name.size() < suffix.size()) return false;
  const std::string_view tail = name.substr(name.size() - suffix.size());
  for (size_t i = 0; i < suffix.size(); ++i) {
    if (Lower(tail[i]) != suffix[i]) return false;
  }
  return true;
}

// Some file systems report DT_UNKNOWN, and a link says nothing about its target, so both are
// settled by fstatat, which follows links. A dangling link fails there and counts as a file.
bool IsDirectory(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  if (entry.d_type != DT_UNKNOWN && entry.d_type != DT_LNK) return false;
  struct stat info {};
  return ::fstatat(::dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Gives "a.hex" for "." and "fw/a.hex" for both "fw" and "fw/".
std::string Join(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string Lowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = Lower(c);
  return lowered;
}

// Name order without regard to letter case, the exact names deciding between equal ones.
bool NameBefore(const std::string& a, const std::string& b) {
  // "a.hex" sorts before "B.hex", while "A.hex" and "a.hex" tie and the plain comparison puts
  // "A.hex" first. Distinct names therefore never compare equal, and the choice does not depend on
  // the listing order.
  const std::string la = Lowered(a), lb = Lowered(b);
  return la != lb ? la < lb : a < b;
}

// Takes the first of `names` (sorted by name) and keeps the others as not taken.
void TakeFirst(std::vector<std::string>& names, const std::string& directory, bool& taken,
               std::string& name, std::string& path, std::vector<std::string>& not_taken) {
  std::sort(names.begin(), names.end(), NameBefore);
  taken = !names.empty();
  if (!taken) return;
  name = names.front();
  path = Join(directory, name);
  // From a.hex, b.hex and c.hex, the first is taken and the other two land here.
  not_taken.assign(names.begin() + 1, names.end());
}

void AddSeveral(Problems& several, ImageKind image, const std::string& used,
                const std::vector<std::string>& not_taken) {
  if (not_taken.empty()) return;
  several.push_back(Problem{
      .kind = ProblemKind::kSeveralImages, .name = used, .image = image, .others = not_taken});
}

}  // namespace

FirmwareSearch FindFirmwareFiles(const std::string& directory) {
  FirmwareSearch found;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return found;
  std::vector<std::string> hex_names, bin_names;
  while (const dirent* entry = ::readdir(dir.get())) {
    // This view points into the entry, which the next readdir may overwrite; emplace_back makes
    // the copy that lasts.
    const std::string_view name = entry->d_name;
    const bool hex = HasSuffix(name, ".hex");
    const bool bin = HasSuffix(name, ".bin");
    // The suffix is tested first, so only matching names can cost a stat call.
    if ((!hex && !bin) || IsDirectory(dir.get(), *entry)) continue;
    (hex ? hex_names : bin_names).emplace_back(name);
  }
  TakeFirst(hex_names, directory, found.usb_image_found, found.usb_image_name, found.usb_image_path,
            found.usb_images_not_taken);
  TakeFirst(bin_names, directory, found.mcu_image_found, found.mcu_image_name, found.mcu_image_path,
            found.mcu_images_not_taken);
  return found;
}

Problems SeveralImagesNotice(const FirmwareSearch& found) {
  Problems several;
  AddSeveral(several, ImageKind::kUsb, found.usb_image_name, found.usb_images_not_taken);
  AddSeveral(several, ImageKind::kMcu, found.mcu_image_name, found.mcu_images_not_taken);
  return several;
}

std::string SeveralImagesTrace(const Problems& several) {
  std::string trace;
  for (const Problem& kind : several) {
    std::string others;
    for (const std::string& name : kind.others) others += (others.empty() ? "" : ", ") + name;
    trace += std::string(trace.empty() ? "" : " ") + "Several " +
             (kind.image == ImageKind::kUsb ? "*.hex" : "*.bin") +
             " images are in the folder: " + kind.name + " is used, " + others +
             (kind.others.size() == 1 ? " is not." : " are not.");
  }
  return trace;
}

}  // namespace firmware
