#include "updater_texts/updater_texts.h"

#include <cstdio>

#include "updater_texts/problem_texts.h"
#include "updater_texts/table_messages.h"

namespace updater_texts {
namespace {

using firmware::NoticeId;

constexpr const char* kProgramTitle = "burnbox";
constexpr const char* kErrorTitle = "Error";
constexpr const char* kInfoTitle = "Info";

std::string CauseText(std::optional<platform::ErrorCause> cause, firmware::FailedJob job) {
  if (!cause) return {};
  const bool update = job == firmware::FailedJob::kUpdate;
  const std::string during = update ? "during the update" : "during the dump";
  const std::string again = update ? "run the update again." : "dump the flash again.";
  switch (*cause) {
    case platform::ErrorCause::kGone:
      return "The device was disconnected " + during + "; reconnect it and " + again;
    case platform::ErrorCause::kTimedOut:
      return "The device stopped answering " + during + "; reconnect it and " + again;
    case platform::ErrorCause::kInvalidAnswer:
      return "The device did not read back what was expected " + during + "; " + again;
    case platform::ErrorCause::kRefused:
    case platform::ErrorCause::kNotSupported:
    case platform::ErrorCause::kInvalidRequest:
      break;
  }
  return "The device refused a request " + during + "; reconnect it and " + again;
}

std::string UnknownChipText(uint32_t chip_id) {
  char text[160];
  std::snprintf(text, sizeof text,
                "The flash chip (ID %u) is not one the updater knows, so its size is not known "
                "and it cannot be dumped.",
                chip_id);
  return text;
}

// The error texts of the refusals that carry nothing of their own.
const char* RefusalText(NoticeId id) {
  switch (id) {
    case NoticeId::kSelectDumpFile:
      return "Please select the dump file !";
    case NoticeId::kSelectBurnFile:
      return "Please select the burn file !";
    case NoticeId::kRunGetIdFirst:
      return "Please execute Get ID function !";
    case NoticeId::kSelectArea:
      return "Please select the area to update !";
    case NoticeId::kNoUsbImage:
      return "No USB firmware file (*.hex) was found !";
    case NoticeId::kNoMcuImage:
      return "No MCU firmware file (*.bin) was found !";
    case NoticeId::kChipNotIdentified:
      return "The flash chip could not be identified (the device did not answer \"Get ID\"), so "
             "the update was not started. Reconnect the device and try again.";
    default:
      return "";
  }
}

// The box for an event whose words take nothing from setting.cfg: every event but the port
// and mode messages, which are never a refusal.
MessageBox EventMessage(const firmware::Notice& notice) {
  switch (notice.id) {
    case NoticeId::kDumpFinished:
      return {MessageKind::kInformation, kInfoTitle, "Dump firmware has finished!"};
    case NoticeId::kSeveralImages:
      return {MessageKind::kInformation, kInfoTitle, ProblemsText(notice.problems)};
    case NoticeId::kUnknownChipForDump:
      return {MessageKind::kError, kErrorTitle, UnknownChipText(notice.chip_id)};
    case NoticeId::kUnusable:
      return {MessageKind::kError, kErrorTitle, ProblemsText(notice.problems)};
    default:
      return {MessageKind::kError, kErrorTitle, RefusalText(notice.id)};
  }
}

}  // namespace

const char* StatusText(bridge::PassStatus status) {
  switch (status) {
    case bridge::PassStatus::kWrite:
      return "Status: Write";
    case bridge::PassStatus::kCompare:
      return "Status: Compare";
    case bridge::PassStatus::kRead:
      return "Status: Read";
    case bridge::PassStatus::kWait:
      break;
  }
  return "Status: Wait";
}

const char* ActivityText(bridge::Activity activity) {
  switch (activity) {
    case bridge::Activity::kUsbDownloading:
      return "USB firmware is downloading..";
    case bridge::Activity::kUsbVerifying:
      return "USB firmware is verifying..";
    case bridge::Activity::kMcuDownloading:
      return "MCU firmware is downloading..";
    case bridge::Activity::kMcuVerifying:
      return "MCU firmware is verifying..";
    case bridge::Activity::kNone:
      break;
  }
  return "";
}

const char* WindowTitle(bool device_connected) {
  return device_connected ? kProgramTitle : "burnbox (No device connected)";
}

MessageBox NoDeviceMessage() {
  return {MessageKind::kError, kErrorTitle, "HID Device no found !"};
}

MessageBox DiskFullMessage() {
  return {MessageKind::kWarning, "Dump Filter failure",
          "The disk containing dump file has run out of space, so the dump filter has been "
          "stopped.\r\n\r\n"
          "You must set a new dump file name or restart the graph to clear this filter error."};
}

MessageBox NoticeMessage(const firmware::Notice& notice,
                         const updater_settings::Settings& settings) {
  switch (notice.id) {
    case NoticeId::kPortCheck:
      return {MessageKind::kWarning, kProgramTitle, PortCheckMessage(settings)};
    case NoticeId::kModeCheck:
      return {MessageKind::kWarning, kProgramTitle,
              ModeCheckMessage(notice.working_state, settings)};
    default:
      return EventMessage(notice);
  }
}

MessageBox QuestionMessage(firmware::Question question) {
  switch (question) {
    case firmware::Question::kNewerFirmware:
      break;
  }
  return {MessageKind::kWarning, kProgramTitle,
          "The current firmware version is newer !\nClick OK to proceed."};
}

std::string FailureText(const firmware::UpdateFailure& failure) {
  if (failure.refusal) return EventMessage(*failure.refusal).text;
  std::string text = CauseText(failure.cause, failure.job);
  AppendSentence(text, ProblemsText(failure.details));
  return text;
}

MessageBox FailureMessage(const firmware::UpdateFailure& failure) {
  return {MessageKind::kError, kErrorTitle, FailureText(failure)};
}

std::string DeviceBusyText(const std::string& holder) {
  return "The device is in use by " + holder + ". Try again when it has finished.";
}

std::string DeviceUnusableText(const std::string& error) {
  return "The device cannot be used: " + error;
}

std::string DeviceChangedText() {
  return "Another program changed the device: burnbox has read it again.";
}

std::string StateNotSavedText(const std::string& error) {
  return "The simulated device's state was not saved: " + error;
}

std::string InterruptedText(const std::string& signal_name, bool pass_running) {
  if (pass_running) {
    return "The update was interrupted (" + signal_name +
           "): the running pass finishes, then burnbox ends.";
  }
  return "The update was interrupted (" + signal_name + "); burnbox ends.";
}

std::string DumpFailureText(const firmware::UpdateFailure& failure) {
  firmware::UpdateFailure worded = failure;
  for (firmware::Problem& problem : worded.details) {
    const bool about_the_file = problem.kind == firmware::ProblemKind::kDumpNotReadBack ||
                                problem.kind == firmware::ProblemKind::kDumpUnreliable ||
                                problem.kind == firmware::ProblemKind::kDumpNotWrittenWhole;
    if (about_the_file) problem.path.clear();
  }
  return FailureText(worded);
}

MessageBox DumpFailureMessage(const firmware::UpdateFailure& failure) {
  return {MessageKind::kError, kErrorTitle, DumpFailureText(failure)};
}

std::string DumpNotCompletedText(const firmware::UpdateFailure& failure, const std::string& kept) {
  std::string text = "The dump did not complete; " + kept + " was left as it was.";
  AppendSentence(text, DumpFailureText(failure));
  return text;
}

}  // namespace updater_texts
