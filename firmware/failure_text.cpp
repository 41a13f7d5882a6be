/*
 * Turns a failure cause and the job it interrupted into one sentence for the user, and joins such
 * sentences into a longer text in which an empty one leaves no trace.
 */
#include "firmware/failure_text.h"

namespace firmware {

std::string CauseText(bridge::FailureCause cause, FailedJob job) {
  const std::string during = job == FailedJob::kUpdate ? "during the update" : "during the dump";
  const std::string again =
      job == FailedJob::kUpdate ? "run the update again." : "dump the flash again.";
  switch (cause) {
    case bridge::FailureCause::kDeviceGone:
      return "The device was disconnected " + during + "; reconnect it and " + again;
    case bridge::FailureCause::kTimedOut:
      return "The device stopped answering " + during + "; reconnect it and " + again;
    case bridge::FailureCause::kRefused:
      return "The device refused a request " + during + "; reconnect it and " + again;
    // Here the advice is only to repeat the job; the other causes also ask for a reconnect.
    case bridge::FailureCause::kInvalidAnswer:
      return "The device did not read back what was expected " + during + "; " + again;
    case bridge::FailureCause::kNone:
      break;
  }
  // Reached for kNone; AppendSentence skips the empty result.
  return {};
}

void AppendSentence(std::string& text, const std::string& sentence) {
  if (sentence.empty()) return;
  if (!text.empty()) text += ' ';
  text += sentence;
}

}  // namespace firmware
