#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/progress_view.h"
#include "firmware/problem.h"
#include "platform/device_error.h"
#include "usbport/mode_check.h"
#include "usbport/port_check.h"

namespace firmware {

// Commands of the updater whose enabled state the workers change.
enum class Command { kUpdate, kExit, kClose, kUsbBurn, kMcuBurn, kDump };

// The four version fields of the updater and the MCU version used in comparisons. Empty: not
// known.
struct VersionFields {
  std::string usb_device;   // "Current Version" of the USB firmware
  std::string usb_file;     // "New Version": the *.hex image's version
  std::string mcu_device;   // "Current Version" of the MCU firmware (display form)
  std::string mcu_file;     // "New Version": the *.bin image's version
  std::string mcu_version;  // the device's MCU version as compared ("%02x.%02x")
};

// The events of the updater that the user is told about. The program that shows them picks
// the words.
enum class NoticeId {
  kDumpFinished,        // the dump file holds the whole flash, read back and checked
  kSelectDumpFile,      // Dump without a dump file
  kSelectBurnFile,      // USB Burn without a firmware file
  kRunGetIdFirst,       // a flash command before the flash chip was identified
  kSelectArea,          // "Other Area" with no area checked
  kNoUsbImage,          // no *.hex image in the folder
  kNoMcuImage,          // no *.bin image in the folder when the MCU update begins
  kChipNotIdentified,   // the device did not answer "Get ID" when the update began
  kUnknownChipForDump,  // the chip (chip_id) is not in the table, so its size is not known
  kUnusable,            // a refusal for the reasons in `problems`
  kSeveralImages,       // `problems` name the images used when several of a kind are there
  kPortCheck,           // `port`: the device is not on a SuperSpeed port; the program then ends
  kModeCheck,           // `working_state`: what the device is doing at the working/standby check
};

// An event as data; its members of class type carry `{}` so that a designated initialiser may
// leave them out without a warning.
struct Notice {
  NoticeId id = NoticeId::kUnusable;
  Problems problems{};   // kUnusable, kSeveralImages: what the event is about
  uint32_t chip_id = 0;  // kUnknownChipForDump: the chip's id
  usbport::UsbPortStatus port = usbport::UsbPortStatus::kNotSuperSpeed;   // kPortCheck
  usbport::WorkingState working_state = usbport::WorkingState::kWorking;  // kModeCheck
};

// The questions the updater asks before it goes on.
enum class Question {
  kNewerFirmware,  // the device holds a newer firmware than the file
};

// The messages the workers put on the message line; setting.cfg may give each its own text.
enum class UpdaterMessage {
  kUpToDate,         // the device holds the images' versions already; no update is offered
  kUpdatePassed,     // the update wrote and checked everything it was asked to
  kUsbUpdateFailed,  // the USB firmware update failed or was refused
  kMcuUpdateFailed,  // the MCU firmware update failed or was refused
};

// Which job failed, for the sentence on its cause.
enum class FailedJob { kUpdate, kDump };

// Why the last update or dump failed, beyond its result message: the refusal that stopped it
// before it began, or the cause the bridge noted at the step that failed and what else is
// known. The program that shows it picks the words.
struct UpdateFailure {
  std::optional<Notice> refusal;  // set when the command was refused before it began
  std::optional<platform::ErrorCause> cause;
  FailedJob job = FailedJob::kUpdate;
  Problems details;  // what else the device or the files were left with

  bool Known() const { return refusal.has_value() || cause.has_value() || !details.empty(); }
  void Clear() { *this = UpdateFailure{}; }
};

// What the update and dump workers show beyond the flash progress: the dialog's message line,
// the enabled state of its commands and the "Burn File" text, and the events and failures the
// user is told about. Implementations that own widgets hand the calls over to their UI thread.
class UpdaterView : public bridge::UpdateView {
 public:
  // One of the workers' messages on the message line.
  virtual void ShowMessage(UpdaterMessage message) = 0;
  // A line the program composed itself; "" empties the line.
  virtual void SetMessageLine(std::string_view text) = 0;
  // The message line naming why no update can be offered although the device is ready.
  virtual void ShowProblems(const Problems& problems) = 0;
  virtual void SetCommandEnabled(Command command, bool enabled) = 0;
  virtual void SetBurnFileText(std::string_view text) = 0;
  // Whether a device is connected, for the window title; and the version fields.
  virtual void SetDeviceConnected(bool connected) = 0;
  virtual void ShowVersions(const VersionFields& versions) = 0;
  // An event the user is told about; returns once the user has seen it (or at once where
  // nobody is asked).
  virtual void Report(const Notice& notice) = 0;
  // A failed update or dump that the user is told about, like Report.
  virtual void ReportFailure(const UpdateFailure& failure) = 0;
  // A question with an OK button that lets the update go on; false when the user (or, in the
  // terminal program, the lack of --yes) declines.
  virtual bool Confirm(Question question) = 0;
};

}  // namespace firmware
