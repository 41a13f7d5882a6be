#pragma once

#include "firmware/updater_context.h"
#include "platform/hid_backend.h"
#include "platform/usb_tree_backend.h"

namespace firmware {

// How a refresh ended.
enum class RefreshOutcome {
  kNoDevice,      // no device: title "(No device connected)", Update disabled
  kDeviceReady,   // device open, versions shown, Update enabled or not by the policy
  kListFailed,    // the HID list could not be had: nothing changed
  kBadDevice,     // found, but its reports do not fit the protocol
  kCloseProgram,  // a port or mode message asked the program to end
  kDeviceGone,    // found, but disconnected while it was read: shown as no device
};

struct RefreshResult {
  RefreshOutcome outcome = RefreshOutcome::kNoDevice;
  bool update_enabled = false;
  bool up_to_date = false;  // the message line says so
  // The refresh put a text in the message line (up to date, no image, a problem) that stays.
  bool message_shown = false;
  // Why no update can be offered although the device is ready: a setting.cfg that is there but
  // cannot be read, or images that cannot be used. Shown in the message line; empty when there
  // is none.
  Problems problems;
};

// The updater's refresh: port check, device search, mode check, the device's and the files'
// versions, the update policy and the preserved USB string. setting.cfg has been read into
// ctx.settings before. Must not run while a worker runs.
RefreshResult Refresh(UpdaterContext& ctx, platform::HidBackend& hid,
                      platform::UsbTreeBackend& usb);

// How many downgrade warnings the Update command asks after this refresh: under policy "1",
// one for each firmware whose image is older than the device's.
int DowngradeQuestions(const UpdaterContext& ctx);

// The Update command after a refresh: the downgrade warnings of policy "1", then the MCU update
// (which hands over to the USB update) or the USB update alone. Returns false when nothing was
// started (also when setting.cfg is there but could not be read, or the MCU image cannot be
// loaded: ctx.failure says why); otherwise the worker runs and ctx.outcome tells how it
// ended once ctx.worker.Join() returns, with ctx.failure telling why a failed one failed.
bool RunUpdateCommand(UpdaterContext& ctx);

// The Update command in two steps, for a window that must keep running during its wait.
enum class UpdateStart {
  kNothing,       // nothing was started (declined warning, no images, the MCU image vanished)
  kMcuAfterWait,  // the MCU image is loaded and the commands are disabled: after 1000 ms call
                  // McuBurn, which goes on with the USB update
  kUsb,           // the commands are disabled: run StartUsbUpdate (it waits and starts the worker)
};

// The part of the Update command before its wait: the downgrade warnings of policy "1", then
// disables Update, Exit and close and, when an MCU image was found, searches and loads it.
UpdateStart BeginUpdateCommand(UpdaterContext& ctx);

}  // namespace firmware
