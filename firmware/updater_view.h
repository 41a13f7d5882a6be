#pragma once

#include <string>
#include <string_view>

#include "bridge/progress_view.h"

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

// What the update and dump workers show beyond the flash progress: the dialog's message line,
// the enabled state of its commands and the "Burn File" text. Implementations that own widgets
// hand the calls over to their UI thread.
class UpdaterView : public bridge::UpdateView {
 public:
  virtual void SetMessageLine(std::string_view text) = 0;
  virtual void SetCommandEnabled(Command command, bool enabled) = 0;
  virtual void SetBurnFileText(std::string_view text) = 0;
  // The window title ("burnbox" or "burnbox (No device connected)") and the version fields.
  virtual void SetTitle(std::string_view text) = 0;
  virtual void ShowVersions(const VersionFields& versions) = 0;
  // A question with an OK button that lets the update go on; false when the user (or, in the
  // terminal program, the lack of --yes) declines.
  virtual bool Confirm(std::string_view title, std::string_view text) = 0;
};

}  // namespace firmware
