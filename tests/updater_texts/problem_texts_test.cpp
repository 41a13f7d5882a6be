// The sentences the window and the terminal program show for each problem the updater reports.

#include "updater_texts/problem_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "firmware/flash_area.h"
#include "updater_texts/updater_texts.h"

namespace {

using firmware::ImageKind;
using firmware::Problem;
using firmware::ProblemKind;

// Each row fills just the fields its kind uses, and the whole sentence is compared, so a changed
// word, comma or full stop fails here. Some kinds have two rows because a field that is set or
// left out switches part of the sentence, such as a copy of the USB string with or without a path.
TEST(ProblemTextsTest, EachKindHasItsSentence) {
  struct Case {
    Problem problem;
    const char* text;
  };
  // Several rows sit at the edge of a number's range. The size 0x100800000 needs more than 32
  // bits: cut to 32 bits it would be 0x800000, exactly the flash's 8388608 bytes, and the sentence
  // would contradict itself instead of showing 4303355904. The chip ID 4294967295 would come out
  // as -1 if it were printed as a signed 32-bit number. The MCU image of 1792 bytes ends below
  // 0x800, which is 2048.
  const Case cases[] = {
      {{.kind = ProblemKind::kSettingsUnreadable, .path = "/x/setting.cfg"},
       "setting.cfg cannot be read, so the update is not offered until it can be read or is "
       "removed (/x/setting.cfg)."},
      {{.kind = ProblemKind::kSettingsNotRegular, .path = "setting.cfg"},
       "setting.cfg is not a regular file, so the update is not offered until it is removed "
       "(setting.cfg)."},
      {{.kind = ProblemKind::kSettingsTooLarge, .path = "setting.cfg"},
       "setting.cfg is larger than a settings file can be, so the update is not offered until it "
       "is removed (setting.cfg)."},
      {{.kind = ProblemKind::kSettingsBadValue,
        .name = "USB_Burn_Area",
        .path = "/x/setting.cfg",
        .text = "firmware",
        .size = 3},
       "setting.cfg, line 3: USB_Burn_Area \"firmware\" is not one of its values (an area number "
       "from 0 to 4), so nothing is written until the line is corrected (/x/setting.cfg)."},
      {{.kind = ProblemKind::kImageIsFolder, .name = "fw.hex"},
       "The firmware image fw.hex is a folder, not a file."},
      {{.kind = ProblemKind::kImageNotRegular, .name = "fw.hex"},
       "The firmware image fw.hex is not a regular file (a pipe or a device), so it is not read."},
      {{.kind = ProblemKind::kImageTooLarge, .name = "fw.hex"},
       "The firmware image fw.hex is larger than any flash the updater knows, so it is not read."},
      {{.kind = ProblemKind::kImageUnreadable, .name = "fw.hex", .error_number = EACCES},
       "The firmware image fw.hex cannot be read: Permission denied."},
      {{.kind = ProblemKind::kImageEmpty, .name = "mcu.bin"},
       "The firmware image mcu.bin is empty."},
      {{.kind = ProblemKind::kImageTruncated, .name = "mcu.bin", .size = 1792, .limit = 0x800},
       "The firmware image mcu.bin is 1792 bytes long and ends before its version (which lies at "
       "0x800), so it is not a complete image."},
      {{.kind = ProblemKind::kImageEmptyOrUnread, .name = "fw.hex"},
       "The firmware image fw.hex is empty or cannot be read."},
      {{.kind = ProblemKind::kUnknownChipForWrite, .chip_id = 4294967295u},
       "The flash chip (ID 4294967295) is not one the updater knows, so its size and sectors are "
       "not known and it is not written."},
      {{.kind = ProblemKind::kImageLargerThanFlash, .size = 0x100800000, .limit = 0x800000},
       "The firmware image is 4303355904 bytes, but the flash holds only 8388608 bytes."},
      {{.kind = ProblemKind::kNoFittingFirmwareArea, .size = 0x371000},
       "The firmware image does not hold a firmware area that fits the flash (length 0x371000)."},
      {{.kind = ProblemKind::kImageEndsBeforeArea, .area = firmware::kPrivateArea},
       "The firmware image ends before the end of the private data area."},
      {{.kind = ProblemKind::kImageEndsBeforeArea, .area = firmware::kCustomizedArea},
       "The firmware image ends before the end of the customized data area."},
      {{.kind = ProblemKind::kStringUnreadable},
       "The device's USB string could not be read, and the update would overwrite it, so the "
       "update was not started. Reconnect the device and try again."},
      {{.kind = ProblemKind::kStringCopyFailed},
       "A copy of the device's USB string could not be kept (no state folder is known (neither "
       "XDG_STATE_HOME nor HOME is set)), and the update would overwrite it, so the update was not "
       "started."},
      {{.kind = ProblemKind::kStringCopyFailed, .path = "/s/burnbox", .error_number = ENOTDIR},
       "A copy of the device's USB string could not be kept (/s/burnbox: Not a directory), and the "
       "update would overwrite it, so the update was not started."},
      {{.kind = ProblemKind::kStringNotRestored, .text = "HDMI\\x01"},
       "The device's USB string (HDMI\\x01) could not be checked or restored on the device, and "
       "no copy of it could be kept."},
      {{.kind = ProblemKind::kStringNotRestored, .path = "/s/usb-strings.txt", .text = "HDMI"},
       "The device's USB string (HDMI) could not be checked or restored on the device; a copy is "
       "kept in /s/usb-strings.txt."},
      {{.kind = ProblemKind::kDumpNotReadBack, .path = "/d/dump.bin"},
       "The dump file /d/dump.bin could not be read back."},
      {{.kind = ProblemKind::kDumpUnreliable, .path = "/d/dump.bin"},
       "The dump file /d/dump.bin does not hold a reliable copy of the flash."},
      {{.kind = ProblemKind::kDumpNotWrittenWhole, .path = "/d/dump.bin"},
       "The dump file /d/dump.bin could not be written whole."},
      {{.kind = ProblemKind::kSeveralImages, .name = "a.hex", .others = {"b.hex"}},
       "Several *.hex images are in the folder: a.hex is used, b.hex is not."},
      {{.kind = ProblemKind::kSeveralImages,
        .name = "a.bin",
        .image = ImageKind::kMcu,
        .others = {"b.bin", "C.bin"}},
       "Several *.bin images are in the folder: a.bin is used, b.bin, C.bin are not."},
  };
  for (const Case& c : cases) {
    // The expected sentence labels the row, since several rows share a kind and the kind alone
    // would not tell which one failed.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(updater_texts::ProblemText(c.problem), c.text);
  }
}

// Several problems read as one text, a sentence after the other; the refusal and the failure
// box show them the same way.
TEST(ProblemTextsTest, ProblemsAreJoinedIntoOneText) {
  // Two problems of the same kind that differ only in their name show that the list is kept in
  // order and that equal kinds are not merged.
  const firmware::Problems problems = {
      {.kind = ProblemKind::kImageEmpty, .name = "fw.hex"},
      {.kind = ProblemKind::kImageEmpty, .name = "mcu.bin"},
  };
  const std::string both =
      "The firmware image fw.hex is empty. The firmware image mcu.bin is empty.";
  EXPECT_EQ(updater_texts::ProblemsText(problems), both);
  // An empty list gives an empty text, without a stray space, so a caller can append the result
  // without checking the list first.
  EXPECT_EQ(updater_texts::ProblemsText({}), "");
  // The notice carries the problems themselves and no finished text. NoticeMessage has to build
  // the same string as ProblemsText, which is why both are compared with one constant.
  const firmware::Notice refusal{.id = firmware::NoticeId::kUnusable, .problems = problems};
  EXPECT_EQ(updater_texts::NoticeMessage(refusal, updater_settings::Settings{}).text, both);
  firmware::UpdateFailure failure;
  // Job and cause together choose the first sentence: kDump with kGone gives the advice to
  // reconnect and dump again. The details follow it after one space.
  failure.job = firmware::FailedJob::kDump;
  failure.cause = platform::ErrorCause::kGone;
  failure.details = {{.kind = ProblemKind::kDumpNotWrittenWhole, .path = "d.bin"}};
  EXPECT_EQ(updater_texts::FailureText(failure),
            "The device was disconnected during the dump; reconnect it and dump the flash again. "
            "The dump file d.bin could not be written whole.");
  // Without a cause there is no opening sentence, and the text starts directly with the first
  // detail, with no leading space.
  failure.cause.reset();
  EXPECT_EQ(updater_texts::FailureText(failure), "The dump file d.bin could not be written whole.");
}

// A dump written into a new file that is removed when the dump fails: the text names only the
// user's file, which was left as it was, and each sentence ends with its full stop.
TEST(ProblemTextsTest, AFailedDumpIntoANewFileNamesOnlyTheUsersFile) {
  // The detail below holds the path of the temporary file, while the user's path is passed
  // separately. The text must use the second and drop the first, because the temporary file is
  // gone by the time the user reads the message.
  firmware::UpdateFailure failure;
  failure.job = firmware::FailedJob::kDump;
  failure.cause = platform::ErrorCause::kInvalidAnswer;
  failure.details = {{.kind = ProblemKind::kDumpUnreliable, .path = "/d/.backup.bin.Xa12Bc"}};
  // Three parts are joined in a fixed order: what became of the user's file, the sentence for the
  // cause, then the details. In the details "The dump file /d/dump.bin does not hold" turns into
  // "The dump does not hold", so no path is left in them.
  EXPECT_EQ(updater_texts::DumpNotCompletedText(failure, "/d/backup.bin"),
            "The dump did not complete; /d/backup.bin was left as it was. The device did not read "
            "back what was expected during the dump; dump the flash again. The dump does not hold "
            "a reliable copy of the flash.");
  // With no details left the text ends after the sentence for the cause, and no space trails
  // behind it.
  failure.details.clear();
  failure.cause = platform::ErrorCause::kRefused;
  EXPECT_EQ(updater_texts::DumpNotCompletedText(failure, "b.bin"),
            "The dump did not complete; b.bin was left as it was. The device refused a request "
            "during the dump; reconnect it and dump the flash again.");
  failure.cause.reset();
  // DumpFailureMessage is given no user path, so it has nothing to say about a file left as it
  // was. Both details lose their temporary path, and with the cause reset they are the whole text.
  failure.details = {{.kind = ProblemKind::kDumpNotReadBack, .path = "/d/.b.bin.Q"},
                     {.kind = ProblemKind::kDumpNotWrittenWhole, .path = "/d/.b.bin.Q"}};
  EXPECT_EQ(updater_texts::DumpFailureMessage(failure).text,
            "The dump could not be read back. The dump could not be written whole.");
}

// The braces hold, in order, the key as it stands in the file, the name it resembles, the value,
// and whether the white space is around the key. The last one picks the sentence: false speaks of
// the value, true of the key.
TEST(ProblemTextsTest, SettingsLinesWithWhiteSpaceAreNamedWithWhatTheyDo) {
  // The value is quoted in the sentence because its leading space would otherwise be invisible. It
  // is reported as used with that space, not trimmed.
  EXPECT_EQ(updater_texts::SettingsWarningText({"FW_Overwrite", "FW_Overwrite", " 0", false}),
            "setting.cfg: the value of FW_Overwrite has white space around it (\" 0\"); it is "
            "used as written.");
  // Here the consequence differs: a key with a trailing space is another key, so the line has no
  // effect on USB_VID, and the value 0x1234 is not mentioned.
  EXPECT_EQ(updater_texts::SettingsWarningText({"USB_VID ", "USB_VID", "0x1234", true}),
            "setting.cfg: the key \"USB_VID \" has white space around USB_VID; the key is read "
            "as written, so that line does not set USB_VID.");
}

}  // namespace
