/*
 * Turns the problems found around an update, and the warnings about setting.cfg, into sentences
 * for the user. A problem is offered to one group of texts after another: image files, then the
 * dump, then everything else. The first two groups answer nullopt for a kind they do not know,
 * which passes the problem on, while the last answers with an empty string. Lists of problems are
 * joined into one text, and empty sentences leave no trace in it. The fields of a problem are
 * shared between kinds, so the same field can be a byte count in one sentence and an offset or a
 * line number in another.
 */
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
using words::Fill;
using words::Language;

// `value` in hexadecimal, with upper- or lower-case digits.
std::string Hex(uint64_t value, bool upper_case) {
  // A 64-bit value needs at most 16 hexadecimal digits and the terminating null, so 24 characters
  // are enough. The cast below makes the argument match "%ll" where uint64_t is a different type.
  char text[24];
  std::snprintf(text, sizeof text, upper_case ? "%llX" : "%llx",
                static_cast<unsigned long long>(value));
  return text;
}

// What is wrong with an image file (%1: its name); nothing for other kinds.
std::optional<std::string> ImageFileText(const firmware::Problem& problem,
                                         const Language& language) {
  const std::string& name = problem.name;
  switch (problem.kind) {
    case ProblemKind::kImageIsFolder:
      return Fill(
          language.Translate("ProblemTexts", "The firmware image %1 is a folder, not a file."),
          {name});
    case ProblemKind::kImageNotRegular:
      return Fill(language.Translate("ProblemTexts",
                                     "The firmware image %1 is not a regular file (a pipe or a "
                                     "device), so it is not read."),
                  {name});
    case ProblemKind::kImageTooLarge:
      return Fill(language.Translate("ProblemTexts",
                                     "The firmware image %1 is larger than any flash the updater "
                                     "knows, so it is not read."),
                  {name});
    case ProblemKind::kImageUnreadable:
      // The reason is the C library's text for the stored error number, so it does not come from
      // the `language` passed in.
      return Fill(language.Translate("ProblemTexts", "The firmware image %1 cannot be read: %2."),
                  {name, std::strerror(problem.error_number)});
    case ProblemKind::kImageEmpty:
      return Fill(language.Translate("ProblemTexts", "The firmware image %1 is empty."), {name});
    case ProblemKind::kImageTruncated:
      // `limit` is the offset of the version here, shown in hexadecimal after the "0x" of the
      // pattern, while the size stays decimal: a limit of 44 reads "0x2C".
      return Fill(language.Translate("ProblemTexts",
                                     "The firmware image %1 is %2 bytes long and ends before its "
                                     "version (which lies at 0x%3), so it is not a complete "
                                     "image."),
                  {name, std::to_string(problem.size), Hex(problem.limit, true)});
    case ProblemKind::kMcuImageTooLarge:
      // For this kind `limit` is a capacity in bytes, so it is shown in decimal like the size
      // beside it.
      return Fill(language.Translate("ProblemTexts",
                                     "The MCU image %1 is %2 bytes long, more than the %3 bytes "
                                     "the MCU holds, so it is not written."),
                  {name, std::to_string(problem.size), std::to_string(problem.limit)});
    case ProblemKind::kImageEmptyOrUnread:
      return Fill(
          language.Translate("ProblemTexts", "The firmware image %1 is empty or cannot be read."),
          {name});
    default:
      // nullopt means "not an image problem" and lets ProblemText try the next group; an empty
      // string would count as an answer and end the search.
      return std::nullopt;
  }
}

// What is wrong with the dump file (%1: its path); nothing for other kinds.
std::optional<std::string> DumpFileText(ProblemKind kind, const std::string& path,
                                        const Language& language) {
  // These kinds must stay the same as those in DumpText, because ProblemText calls one or the
  // other by whether the problem has a path. A kind added here alone would, without a path, fall
  // through to UpdateText and come out empty.
  switch (kind) {
    case ProblemKind::kDumpNotReadBack:
      return Fill(language.Translate("ProblemTexts", "The dump file %1 could not be read back."),
                  {path});
    case ProblemKind::kDumpUnreliable:
      return Fill(
          language.Translate("ProblemTexts",
                             "The dump file %1 does not hold a reliable copy of the flash."),
          {path});
    case ProblemKind::kDumpNotWrittenWhole:
      return Fill(
          language.Translate("ProblemTexts", "The dump file %1 could not be written whole."),
          {path});
    default:
      return std::nullopt;
  }
}

// The same for a dump whose file is gone, which speaks of the dump.
std::optional<std::string> DumpText(ProblemKind kind, const Language& language) {
  switch (kind) {
    case ProblemKind::kDumpNotReadBack:
      return language.Translate("ProblemTexts", "The dump could not be read back.");
    case ProblemKind::kDumpUnreliable:
      return language.Translate("ProblemTexts",
                                "The dump does not hold a reliable copy of the flash.");
    case ProblemKind::kDumpNotWrittenWhole:
      return language.Translate("ProblemTexts", "The dump could not be written whole.");
    default:
      return std::nullopt;
  }
}

std::string StringCopyFailedText(const firmware::Problem& problem, const Language& language) {
  // The reason is composed by the firmware code from the path and the error number. It is not
  // given the language, so only the sentence around it is translated.
  const std::string reason = firmware::StringCopyErrorTrace({problem.path, problem.error_number});
  return Fill(language.Translate("ProblemTexts",
                                 "A copy of the device's USB string could not be kept (%1), and "
                                 "the update would overwrite it, so the update was not started."),
              {reason});
}

std::string StringNotRestoredText(const firmware::Problem& problem, const Language& language) {
  // An empty path means that no copy of the string was kept. The string itself is then put in the
  // message, as it is in the other sentence, so the user can still note it down.
  if (problem.path.empty()) {
    return Fill(language.Translate("ProblemTexts",
                                   "The device's USB string (%1) could not be checked or restored "
                                   "on the device, and no copy of it could be kept."),
                {problem.text});
  }
  return Fill(language.Translate("ProblemTexts",
                                 "The device's USB string (%1) could not be checked or restored "
                                 "on the device; a copy is kept in %2."),
              {problem.text, problem.path});
}

// The names of the images not used, joined by commas.
std::string OtherImages(const firmware::Problem& problem) {
  std::string others;
  // The separator depends on whether anything has been collected yet, so it stands between names
  // only: "b.bin" and "c.bin" give "b.bin, c.bin".
  for (const std::string& name : problem.others) others += (others.empty() ? "" : ", ") + name;
  return others;
}

// The firmware's trace says it in the same words.
std::string SeveralImagesText(const firmware::Problem& problem, const Language& language) {
  // Every image kind other than kUsb is shown with the "*.bin" pattern.
  const char* pattern = problem.image == firmware::ImageKind::kUsb ? "*.hex" : "*.bin";
  // Two whole sentences are kept instead of swapping "is" and "are", so that each can be
  // translated on its own. The singular is used for exactly one unused image; two unused ones
  // beside the one used give "are not".
  const std::string text =
      problem.others.size() == 1
          ? language.Translate("ProblemTexts",
                               "Several %1 images are in the folder: %2 is used, %3 is not.")
          : language.Translate("ProblemTexts",
                               "Several %1 images are in the folder: %2 is used, %3 are not.");
  return Fill(text, {pattern, problem.name, OtherImages(problem)});
}

std::string AreaName(size_t area, const Language& language) {
  // Only kPrivateArea is told apart; any other area number is named as customized data.
  return area == firmware::kPrivateArea ? language.Translate("ProblemTexts", "private data")
                                        : language.Translate("ProblemTexts", "customized data");
}

// The problems that are not about one image or the dump file.
std::string UpdateText(const firmware::Problem& problem, const Language& language) {
  switch (problem.kind) {
    // The cause comes first and the file's path last: a window's message line that cuts a
    // long text short still says what is wrong.
    case ProblemKind::kSettingsNotRegular:
      return Fill(language.Translate("ProblemTexts",
                                     "setting.cfg is not a regular file, so the update is not "
                                     "offered until it is removed (%1)."),
                  {problem.path});
    case ProblemKind::kSettingsUnreadable:
      return Fill(language.Translate("ProblemTexts",
                                     "setting.cfg cannot be read, so the update is not offered "
                                     "until it can be read or is removed (%1)."),
                  {problem.path});
    case ProblemKind::kSettingsTooLarge:
      return Fill(language.Translate("ProblemTexts",
                                     "setting.cfg is larger than a settings file can be, so the "
                                     "update is not offered until it is removed (%1)."),
                  {problem.path});
    case ProblemKind::kSettingsBadValue:
      return Fill(language.Translate("ProblemTexts",
                                     "setting.cfg, line %4: %2 \"%3\" is not one of its values "
                                     "(%5), so nothing is written until the line is corrected "
                                     "(%1)."),
                  {problem.path, problem.name, problem.text, std::to_string(problem.size),
                   problem.name == "FW_Overwrite"
                       ? language.Translate("ProblemTexts", "0, 1 or 2")
                       : language.Translate("ProblemTexts", "an area number from 0 to 4")});
    case ProblemKind::kDeviceVersionUnreadable:
      return language.Translate("ProblemTexts",
                                "The device's firmware versions could not be read reliably, so "
                                "the updater cannot tell whether an update is needed. Reconnect "
                                "the device and try again.");
    case ProblemKind::kUnknownChipForWrite:
      // The chip ID is shown in decimal, without a prefix.
      return Fill(language.Translate("ProblemTexts",
                                     "The flash chip (ID %1) is not one the updater knows, so its "
                                     "size and sectors are not known and it is not written."),
                  {std::to_string(problem.chip_id)});
    case ProblemKind::kImageLargerThanFlash:
      return Fill(
          language.Translate("ProblemTexts",
                             "The firmware image is %1 bytes, but the flash holds only %2 bytes."),
          {std::to_string(problem.size), std::to_string(problem.limit)});
    case ProblemKind::kNoFittingFirmwareArea:
      // `size` holds the length of the firmware area here, shown in lower-case hexadecimal: 4096
      // reads "0x1000".
      return Fill(language.Translate("ProblemTexts",
                                     "The firmware image does not hold a firmware area that fits "
                                     "the flash (length 0x%1)."),
                  {Hex(problem.size, false)});
    case ProblemKind::kImageEndsBeforeArea:
      return Fill(language.Translate("ProblemTexts",
                                     "The firmware image ends before the end of the %1 area."),
                  {AreaName(problem.area, language)});
    case ProblemKind::kStringUnreadable:
      return language.Translate("ProblemTexts",
                                "The device's USB string could not be read, and the update would "
                                "overwrite it, so the update was not started. Reconnect the "
                                "device and try again.");
    case ProblemKind::kStringCopyFailed:
      return StringCopyFailedText(problem, language);
    case ProblemKind::kStringNotRestored:
      return StringNotRestoredText(problem, language);
    case ProblemKind::kSeveralImages:
      return SeveralImagesText(problem, language);
    case ProblemKind::kNoImage:
      return Fill(
          language.Translate("ProblemTexts", "No firmware image (*.hex or *.bin) was found in %1."),
          {problem.path});
    default:
      // A kind without a sentence gives an empty string. ProblemsText drops it, but a direct
      // caller of ProblemText receives it and has to expect it.
      return {};
  }
}

}  // namespace

std::string ProblemText(const firmware::Problem& problem, const Language& language) {
  // Image kinds are settled before the path is looked at, so a path in such a problem has no
  // effect on the text.
  if (auto text = ImageFileText(problem, language)) return *text;
  // The path decides only how a dump problem is worded: with one the file is named, without one
  // the sentence speaks of the dump. Kinds that are not about the dump get nullopt from either
  // branch and go on to UpdateText.
  if (problem.path.empty()) {
    if (auto text = DumpText(problem.kind, language)) return *text;
  } else if (auto text = DumpFileText(problem.kind, problem.path, language)) {
    return *text;
  }
  return UpdateText(problem, language);
}

// The sentences keep the order of `problems`; an empty list gives an empty text.
std::string ProblemsText(const firmware::Problems& problems, const Language& language) {
  std::string text;
  for (const firmware::Problem& problem : problems) {
    AppendSentence(text, ProblemText(problem, language));
  }
  return text;
}

std::string SettingsWarningText(const updater_settings::SettingsWarning& warning,
                                const Language& language) {
  // The two warnings differ in effect. White space around the key means the line does not set the
  // known name at all, so both the key as written (%1) and that name (%2, used twice) are shown.
  // White space around the value leaves the setting in force, spaces included, so the value is
  // quoted to make them visible.
  if (warning.key_spaced) {
    return Fill(language.Translate("ProblemTexts",
                                   "setting.cfg: the key \"%1\" has white space around %2; the "
                                   "key is read as written, so that line does not set %2."),
                {warning.key, warning.name});
  }
  return Fill(language.Translate("ProblemTexts",
                                 "setting.cfg: the value of %1 has white space around it "
                                 "(\"%2\"); it is used as written."),
              {warning.key, warning.value});
}

// Returning early on an empty sentence keeps the separator from being added for nothing. Appending
// "A.", "" and "B." to an empty text gives "A. B.", with no space at either end and no double
// space between.
void AppendSentence(std::string& text, const std::string& sentence) {
  if (sentence.empty()) return;
  if (!text.empty()) text += ' ';
  text += sentence;
}

}  // namespace updater_texts
