#pragma once

#include <string>

#include "bridge/progress_view.h"
#include "firmware/updater_view.h"
#include "updater_settings/settings.h"
#include "updater_texts/problem_texts.h"
#include "words/language.h"

// The words burnbox shows for what the flash routines and the update workers report: the
// window and the terminal program both take them from here, so that they say the same. Each
// takes the language to say it in; the terminal program speaks English.
namespace updater_texts {

// What a message box is about, for its icon (and, on a terminal, its label).
enum class MessageKind { kError, kWarning, kInformation };

// A message box: its icon, title and text.
struct MessageBox {
  MessageKind kind = MessageKind::kError;
  std::string title;
  std::string text;
  // A question with OK and Cancel: Cancel, Escape and closing the box decline it. Otherwise
  // the box has only OK.
  bool can_cancel = false;
};

// The status line of a pass ("Status: Write", ..., "Status: Wait").
std::string StatusText(bridge::PassStatus status,
                       const words::Language& language = words::English());

// The activity text of a pass ("USB firmware is downloading..", ...); empty for kNone.
std::string ActivityText(bridge::Activity activity,
                         const words::Language& language = words::English());

// The window title: "burnbox", or "burnbox (No device connected)".
std::string WindowTitle(bool device_connected, const words::Language& language = words::English());

// "HID Device no found !": a command needed the device and none is open.
MessageBox NoDeviceMessage(const words::Language& language = words::English());

// "Dump Filter failure": the disk of the dump file is full.
MessageBox DiskFullMessage(const words::Language& language = words::English());

// The box for an event of the updater; the port and mode messages take their texts from
// `settings` (see table_messages.h).
MessageBox NoticeMessage(const firmware::Notice& notice, const updater_settings::Settings& settings,
                         const words::Language& language = words::English());

// The question asked before the update goes on; its box has OK (go on) and Cancel.
MessageBox QuestionMessage(firmware::Question question,
                           const words::Language& language = words::English());

// The message line of a refresh that found the device but lost it while it read it.
std::string DeviceGoneText(const words::Language& language = words::English());

// The message line after the user declined that question: the update stopped before anything
// was written.
std::string DeclinedText(const words::Language& language = words::English());

// What the user reads about a failed update or dump: the refusal's text, or one sentence on
// the cause with what to do next ("The device was disconnected during the update; reconnect it
// and run the update again.") followed by the further sentences. Empty when nothing is known.
std::string FailureText(const firmware::UpdateFailure& failure,
                        const words::Language& language = words::English());

// The error box for a failed update or dump.
MessageBox FailureMessage(const firmware::UpdateFailure& failure,
                          const words::Language& language = words::English());

// The window's message line when another program holds the device (`holder`: "burnbox-cli
// (process 123)").
std::string DeviceBusyText(const std::string& holder,
                           const words::Language& language = words::English());
// ... when the device (its lock or the simulated device's folder) cannot be used.
std::string DeviceUnusableText(const std::string& error,
                               const words::Language& language = words::English());
// ... when another program changed the device since the window read it.
std::string DeviceChangedText(const words::Language& language = words::English());
// ... when the simulated device's state could not be written.
std::string StateNotSavedText(const std::string& error,
                              const words::Language& language = words::English());
// ... when a signal interrupted an update: while its running pass finishes, and at its end.
std::string InterruptedText(const std::string& signal_name, bool pass_running,
                            const words::Language& language = words::English());

// A dump written into a new file beside the user's, which is removed when the dump fails:
// FailureText with the problems of that file worded as problems of the dump, since the file
// they would name no longer exists.
std::string DumpFailureText(const firmware::UpdateFailure& failure,
                            const words::Language& language = words::English());
MessageBox DumpFailureMessage(const firmware::UpdateFailure& failure,
                              const words::Language& language = words::English());

// What the terminal tool says when such a dump failed: "The dump did not complete; FILE was
// left as it was." and DumpFailureText.
std::string DumpNotCompletedText(const firmware::UpdateFailure& failure, const std::string& kept,
                                 const words::Language& language = words::English());

}  // namespace updater_texts
