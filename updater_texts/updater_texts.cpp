/*
 * Turns the outcomes, refusals and states the updater reports into translated sentences and
 * message boxes. NoticeMessage takes the words of two events from the settings and leaves the
 * others to EventMessage. FailureText uses EventMessage's text for a refusal, and otherwise joins
 * a sentence on the cause with the sentences on the problems. The dump variants first strip the
 * path from some problems and then take the same route. No state is kept, so the functions can be
 * called in any order.
 */
#include "updater_texts/updater_texts.h"

#include "updater_texts/problem_texts.h"
#include "updater_texts/table_messages.h"

namespace updater_texts {
namespace {

using firmware::NoticeId;
using words::Fill;
using words::Language;

// Used without Translate, so it reads the same in each language; the title for a missing device is
// a translated text of its own.
constexpr const char* kProgramTitle = "burnbox";

std::string ErrorTitle(const Language& language) {
  return language.Translate("UpdaterTexts", "Error");
}

std::string InfoTitle(const Language& language) {
  return language.Translate("UpdaterTexts", "Info");
}

// One sentence on the cause of a failed update, with what to do next.
std::string UpdateCauseText(platform::ErrorCause cause, const Language& language) {
  // There is no default case, so a compiler that checks enum switches can point out a cause added
  // later. Until it gets a case, such a cause is told with the sentence after the switch.
  switch (cause) {
    case platform::ErrorCause::kGone:
      return language.Translate("UpdaterTexts",
                                "The device was disconnected during the update; reconnect it and "
                                "run the update again.");
    case platform::ErrorCause::kTimedOut:
      return language.Translate("UpdaterTexts",
                                "The device stopped answering during the update; reconnect it and "
                                "run the update again.");
    case platform::ErrorCause::kInvalidAnswer:
      return language.Translate("UpdaterTexts",
                                "The device did not read back what was expected during the "
                                "update; run the update again.");
    // These three causes share the sentence after the switch, which also gives the function a
    // return value on every path.
    case platform::ErrorCause::kRefused:
    case platform::ErrorCause::kNotSupported:
    case platform::ErrorCause::kInvalidRequest:
      break;
  }
  return language.Translate("UpdaterTexts",
                            "The device refused a request during the update; reconnect it and "
                            "run the update again.");
}

// The same for a failed dump.
std::string DumpCauseText(platform::ErrorCause cause, const Language& language) {
  // The dump has whole sentences of its own instead of a shared pattern with "update" or "dump"
  // filled in, so a translation is free to word each one as its grammar needs.
  switch (cause) {
    case platform::ErrorCause::kGone:
      return language.Translate("UpdaterTexts",
                                "The device was disconnected during the dump; reconnect it and "
                                "dump the flash again.");
    case platform::ErrorCause::kTimedOut:
      return language.Translate("UpdaterTexts",
                                "The device stopped answering during the dump; reconnect it and "
                                "dump the flash again.");
    case platform::ErrorCause::kInvalidAnswer:
      return language.Translate("UpdaterTexts",
                                "The device did not read back what was expected during the dump; "
                                "dump the flash again.");
    case platform::ErrorCause::kRefused:
    case platform::ErrorCause::kNotSupported:
    case platform::ErrorCause::kInvalidRequest:
      break;
  }
  return language.Translate("UpdaterTexts",
                            "The device refused a request during the dump; reconnect it and "
                            "dump the flash again.");
}

// Any job other than kUpdate is worded as a dump. Without a cause the result is empty, and
// FailureText is then left with the details alone.
std::string CauseText(std::optional<platform::ErrorCause> cause, firmware::FailedJob job,
                      const Language& language) {
  if (!cause) return {};
  return job == firmware::FailedJob::kUpdate ? UpdateCauseText(*cause, language)
                                             : DumpCauseText(*cause, language);
}

std::string UnknownChipText(uint32_t chip_id, const Language& language) {
  // The chip's number is written in decimal: a chip_id of 22 gives "(ID 22)".
  return Fill(language.Translate("UpdaterTexts",
                                 "The flash chip (ID %1) is not one the updater knows, so its "
                                 "size is not known and it cannot be dumped."),
              {std::to_string(chip_id)});
}

// The error texts of the refusals that carry nothing of their own.
std::string RefusalText(NoticeId id, const Language& language) {
  // EventMessage comes here with each id it has no case for. A new refusal therefore needs a case
  // in this switch too, or its box would have a title and no words.
  switch (id) {
    case NoticeId::kSelectDumpFile:
      return language.Translate("UpdaterTexts", "Please select the dump file !");
    case NoticeId::kSelectBurnFile:
      return language.Translate("UpdaterTexts", "Please select the burn file !");
    case NoticeId::kRunGetIdFirst:
      return language.Translate("UpdaterTexts", "Please execute Get ID function !");
    case NoticeId::kSelectArea:
      return language.Translate("UpdaterTexts", "Please select the areas to update.");
    case NoticeId::kNoUsbImage:
      return language.Translate("UpdaterTexts", "No USB firmware file (*.hex) was found.");
    case NoticeId::kNoMcuImage:
      return language.Translate("UpdaterTexts", "No MCU firmware file (*.bin) was found.");
    case NoticeId::kChipNotIdentified:
      return language.Translate("UpdaterTexts",
                                "The flash chip could not be identified (the device did not "
                                "answer \"Get ID\"), so the USB firmware was not written. "
                                "Reconnect the device and try again.");
    default:
      return {};
  }
}

// The box for an event whose words take nothing from setting.cfg: every event but the port
// and mode messages, which are never a refusal.
MessageBox EventMessage(const firmware::Notice& notice, const Language& language) {
  // Kind and title are chosen together in each case, so that the icon and the title agree.
  switch (notice.id) {
    case NoticeId::kDumpFinished:
      return {MessageKind::kInformation, InfoTitle(language),
              language.Translate("UpdaterTexts", "Dump firmware has finished!")};
    // The words come from the problem list just as for kUnusable, but the event is told as
    // information and not as an error.
    case NoticeId::kSeveralImages:
      return {MessageKind::kInformation, InfoTitle(language),
              ProblemsText(notice.problems, language)};
    case NoticeId::kUnknownChipForDump:
      return {MessageKind::kError, ErrorTitle(language), UnknownChipText(notice.chip_id, language)};
    case NoticeId::kUnusable:
      return {MessageKind::kError, ErrorTitle(language), ProblemsText(notice.problems, language)};
    // The remaining ids are taken as refusals. The port and mode ids would also end up here, in an
    // error box without text, so NoticeMessage has to pick them out beforehand.
    default:
      return {MessageKind::kError, ErrorTitle(language), RefusalText(notice.id, language)};
  }
}

}  // namespace

// kWait shares the final return with any status that has no case, so the status line is never left
// without a text from here.
std::string StatusText(bridge::PassStatus status, const Language& language) {
  switch (status) {
    case bridge::PassStatus::kWrite:
      return language.Translate("UpdaterTexts", "Status: Write");
    case bridge::PassStatus::kCompare:
      return language.Translate("UpdaterTexts", "Status: Compare");
    case bridge::PassStatus::kRead:
      return language.Translate("UpdaterTexts", "Status: Read");
    case bridge::PassStatus::kWait:
      break;
  }
  return language.Translate("UpdaterTexts", "Status: Wait");
}

// The window also calls this for the four named activities, to size its activity field for the
// widest of them. A longer sentence here therefore widens that field.
std::string ActivityText(bridge::Activity activity, const Language& language) {
  switch (activity) {
    case bridge::Activity::kUsbDownloading:
      return language.Translate("UpdaterTexts", "USB firmware is downloading..");
    case bridge::Activity::kUsbVerifying:
      return language.Translate("UpdaterTexts", "USB firmware is verifying..");
    case bridge::Activity::kMcuDownloading:
      return language.Translate("UpdaterTexts", "MCU firmware is downloading..");
    case bridge::Activity::kMcuVerifying:
      return language.Translate("UpdaterTexts", "MCU firmware is verifying..");
    case bridge::Activity::kNone:
      break;
  }
  return {};
}

std::string WindowTitle(bool device_connected, const Language& language) {
  if (device_connected) return kProgramTitle;
  return language.Translate("UpdaterTexts", "burnbox (No device connected)");
}

// The English text is also what Translate is given to find the translation by, so a change to its
// wording has to be made in the translations as well.
MessageBox NoDeviceMessage(const Language& language) {
  return {MessageKind::kError, ErrorTitle(language),
          language.Translate("UpdaterTexts", "HID Device no found !")};
}

MessageBox DiskFullMessage(const Language& language) {
  return {MessageKind::kWarning, language.Translate("UpdaterTexts", "Dump Filter failure"),
          language.Translate("UpdaterTexts",
                             "The disk containing dump file has run out of space, so the dump "
                             "filter has been stopped.\r\n\r\n"
                             "You must set a new dump file name or restart the graph to clear "
                             "this filter error.")};
}

// The two events handled here need `settings`; the others are passed on without it, and their
// words cannot be changed from setting.cfg.
MessageBox NoticeMessage(const firmware::Notice& notice, const updater_settings::Settings& settings,
                         const Language& language) {
  switch (notice.id) {
    case NoticeId::kPortCheck:
      return {MessageKind::kWarning, kProgramTitle, PortCheckMessage(settings, language)};
    case NoticeId::kModeCheck:
      // The working state matters to this event alone; EventMessage does not look at it.
      return {MessageKind::kWarning, kProgramTitle,
              ModeCheckMessage(notice.working_state, settings, language)};
    default:
      return EventMessage(notice, language);
  }
}

MessageBox QuestionMessage(firmware::Question question, const Language& language) {
  // A question without a case of its own falls through to the same box, so a second question needs
  // its own return inside the switch.
  switch (question) {
    case firmware::Question::kNewerFirmware:
      break;
  }
  // The final true sets can_cancel. It makes the window's ShowBox ask and return the user's
  // answer, where it would otherwise show the text and report true.
  return {MessageKind::kWarning, kProgramTitle,
          language.Translate("UpdaterTexts",
                             "The current firmware version is newer !\nClick OK to proceed."),
          true};
}

std::string DeviceGoneText(const Language& language) {
  return language.Translate(
      "UpdaterTexts",
      "The device was disconnected while it was being read. Reconnect it and try again.");
}

std::string DeclinedText(const Language& language) {
  return language.Translate("UpdaterTexts",
                            "The update was cancelled. Nothing was written to the device.");
}

// The refusal is tested before the cause, since it means more to the user than a general sentence
// on the device.
std::string FailureText(const firmware::UpdateFailure& failure, const Language& language) {
  // A refusal settles the text alone: the cause and the details are ignored. For kNoUsbImage the
  // result is just "No USB firmware file (*.hex) was found."
  if (failure.refusal) return EventMessage(*failure.refusal, language).text;
  std::string text = CauseText(failure.cause, failure.job, language);
  // With no details ProblemsText is empty and nothing is appended, so a cause sentence standing
  // alone gets no trailing space.
  AppendSentence(text, ProblemsText(failure.details, language));
  return text;
}

// Only the words of a refusal are taken over, not its kind or title, so a failure shows as an
// error even where the same notice has an information box of its own.
MessageBox FailureMessage(const firmware::UpdateFailure& failure, const Language& language) {
  return {MessageKind::kError, ErrorTitle(language), FailureText(failure, language)};
}

// The holder is filled in after the translation, so a translation can put %1 wherever its sentence
// needs the name.
std::string DeviceBusyText(const std::string& holder, const Language& language) {
  return Fill(language.Translate("UpdaterTexts",
                                 "The device is in use by %1. Try again when it has finished."),
              {holder});
}

// The error is inserted as the caller gives it; only the sentence around it is translated here.
std::string DeviceUnusableText(const std::string& error, const Language& language) {
  return Fill(language.Translate("UpdaterTexts", "The device cannot be used: %1"), {error});
}

std::string DeviceChangedText(const Language& language) {
  return language.Translate("UpdaterTexts",
                            "Another program changed the device: burnbox has read it again.");
}

std::string StateNotSavedText(const std::string& error, const Language& language) {
  return Fill(language.Translate("UpdaterTexts", "The simulated device's state was not saved: %1"),
              {error});
}

std::string InterruptedText(const std::string& signal_name, bool pass_running,
                            const Language& language) {
  // Two sentences are needed because a running pass is not cut short. With "SIGINT" and no pass
  // running, the text is "The update was interrupted (SIGINT); burnbox ends."
  if (pass_running) {
    return Fill(language.Translate("UpdaterTexts",
                                   "The update was interrupted (%1): the running pass finishes, "
                                   "then burnbox ends."),
                {signal_name});
  }
  return Fill(language.Translate("UpdaterTexts", "The update was interrupted (%1); burnbox ends."),
              {signal_name});
}

// Works by changing the input of FailureText and not its wording: once a path is empty,
// ProblemText speaks of the dump instead of a file.
std::string DumpFailureText(const firmware::UpdateFailure& failure, const Language& language) {
  // The paths are cleared in a copy, so the caller's failure still names the files.
  firmware::UpdateFailure worded = failure;
  for (firmware::Problem& problem : worded.details) {
    // These three kinds concern the dump file itself. A problem of any other kind keeps its path
    // and still names its file.
    const bool about_the_file = problem.kind == firmware::ProblemKind::kDumpNotReadBack ||
                                problem.kind == firmware::ProblemKind::kDumpUnreliable ||
                                problem.kind == firmware::ProblemKind::kDumpNotWrittenWhole;
    if (about_the_file) problem.path.clear();
  }
  // Only the details were changed: if the failure carries a refusal, that notice's own problems
  // are worded with their paths.
  return FailureText(worded, language);
}

// Differs from FailureMessage in the text alone, so both failures get the same icon and title.
MessageBox DumpFailureMessage(const firmware::UpdateFailure& failure, const Language& language) {
  return {MessageKind::kError, ErrorTitle(language), DumpFailureText(failure, language)};
}

// For a dump that failed with kGone, without details and with "old.bin" as `kept`, the result is
// "The dump did not complete; old.bin was left as it was. The device was disconnected during the
// dump; reconnect it and dump the flash again."
std::string DumpNotCompletedText(const firmware::UpdateFailure& failure, const std::string& kept,
                                 const Language& language) {
  std::string text =
      Fill(language.Translate("UpdaterTexts", "The dump did not complete; %1 was left as it was."),
           {kept});
  // The reason is appended and may be empty, in which case the first sentence stands alone.
  AppendSentence(text, DumpFailureText(failure, language));
  return text;
}

}  // namespace updater_texts
