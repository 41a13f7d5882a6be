#include "updater_texts/problem_texts.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "firmware/firmware_search.h"
#include "firmware/flash_area.h"
#include "firmware/string_copy.h"

namespace updater_texts {
namespace {

using firmware::ProblemKind;

// `value` in hexadecimal, with upper- or lower-case digits.
std::string Hex(uint64_t value, bool upper_case) {
  char text[24];
  std::snprintf(text, sizeof text, upper_case ? "%llX" : "%llx",
                static_cast<unsigned long long>(value));
  return text;
}

// What is wrong with an image file, after "The firmware image NAME"; nothing for other kinds.
std::optional<std::string> ImageFileText(const firmware::Problem& problem) {
  switch (problem.kind) {
    case ProblemKind::kImageIsFolder:
      return " is a folder, not a file.";
    case ProblemKind::kImageNotRegular:
      return " is not a regular file (a pipe or a device), so it is not read.";
    case ProblemKind::kImageTooLarge:
      return " is larger than any flash the updater knows, so it is not read.";
    case ProblemKind::kImageUnreadable:
      return std::string(" cannot be read: ") + std::strerror(problem.error_number) + ".";
    case ProblemKind::kImageEmpty:
      return " is empty.";
    case ProblemKind::kImageTruncated:
      return " is " + std::to_string(problem.size) +
             " bytes long and ends before its version (which lies at 0x" +
             Hex(problem.limit, true) + "), so it is not a complete image.";
    case ProblemKind::kImageEmptyOrUnread:
      return " is empty or cannot be read.";
    default:
      return std::nullopt;
  }
}

// What is wrong with the dump file, after "The dump file PATH"; nothing for other kinds.
std::optional<std::string> DumpFileText(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::kDumpNotReadBack:
      return " could not be read back.";
    case ProblemKind::kDumpUnreliable:
      return " does not hold a reliable copy of the flash.";
    case ProblemKind::kDumpNotWrittenWhole:
      return " could not be written whole.";
    default:
      return std::nullopt;
  }
}

std::string StringCopyFailedText(const firmware::Problem& problem) {
  const std::string reason = firmware::StringCopyErrorTrace({problem.path, problem.error_number});
  return "A copy of the device's USB string could not be kept (" + reason +
         "), and the update would overwrite it, so the update was not started.";
}

std::string StringNotRestoredText(const firmware::Problem& problem) {
  const std::string text = "The device's USB string (" + problem.text +
                           ") could not be checked or restored on the device";
  return problem.path.empty() ? text + ", and no copy of it could be kept."
                              : text + "; a copy is kept in " + problem.path + ".";
}

// The firmware's trace says it in the same words.
std::string SeveralImagesText(const firmware::Problem& problem) {
  return firmware::SeveralImagesTrace({problem});
}

// The problems that are not about one image or the dump file.
std::string UpdateText(const firmware::Problem& problem) {
  switch (problem.kind) {
    case ProblemKind::kSettingsUnreadable:
      return problem.text;
    case ProblemKind::kUnknownChipForWrite:
      return "The flash chip (ID " + std::to_string(problem.chip_id) +
             ") is not one the updater knows, so its size and sectors are not known and it is not "
             "written.";
    case ProblemKind::kImageLargerThanFlash:
      return "The firmware image is " + std::to_string(problem.size) +
             " bytes, but the flash holds only " + std::to_string(problem.limit) + " bytes.";
    case ProblemKind::kNoFittingFirmwareArea:
      return "The firmware image does not hold a firmware area that fits the flash (length 0x" +
             Hex(problem.size, false) + ").";
    case ProblemKind::kImageEndsBeforeArea:
      return std::string("The firmware image ends before the end of the ") +
             (problem.area == firmware::kPrivateArea ? "private data" : "customized data") +
             " area.";
    case ProblemKind::kStringUnreadable:
      return "The device's USB string could not be read, and the update would overwrite it, so "
             "the update was not started. Reconnect the device and try again.";
    case ProblemKind::kStringCopyFailed:
      return StringCopyFailedText(problem);
    case ProblemKind::kStringNotRestored:
      return StringNotRestoredText(problem);
    case ProblemKind::kSeveralImages:
      return SeveralImagesText(problem);
    case ProblemKind::kNoImage:
      return "No firmware image (*.hex or *.bin) was found in " + problem.path + ".";
    default:
      return {};
  }
}

}  // namespace

std::string ProblemText(const firmware::Problem& problem) {
  if (auto text = ImageFileText(problem)) return "The firmware image " + problem.name + *text;
  if (auto text = DumpFileText(problem.kind)) {
    return problem.path.empty() ? "The dump" + *text : "The dump file " + problem.path + *text;
  }
  return UpdateText(problem);
}

std::string ProblemsText(const firmware::Problems& problems) {
  std::string text;
  for (const firmware::Problem& problem : problems) AppendSentence(text, ProblemText(problem));
  return text;
}

void AppendSentence(std::string& text, const std::string& sentence) {
  if (sentence.empty()) return;
  if (!text.empty()) text += ' ';
  text += sentence;
}

}  // namespace updater_texts
