#pragma once

#include "firmware/updater_context.h"

namespace firmware {

// The Update command's USB part: finds the "*.hex" image in the firmware directory, loads it,
// turns the status light to "updating", waits 1000 ms, runs "Get ID" and then UsbBurn. When no
// image is there any more, says so and enables Update, Exit and close again; returns false.
bool StartUsbUpdate(UpdaterContext& ctx);

// "USB Burn": checks that an image is loaded, that "Get ID" has run and that the area choice
// writes something, then starts UsbUpdateWorker on the worker thread (or runs it on this thread
// when called from a worker). False, with the refusal reported on the view, when it cannot start.
bool UsbBurn(UpdaterContext& ctx);

// Writes the loaded image into the flash as the area choice says, compares what must be
// compared, restores the preserved USB string, and ends with the result message, the enabled
// commands and the status light. An image that does not fit what is to be written is refused
// before anything is written.
void UsbUpdateWorker(UpdaterContext& ctx);

}  // namespace firmware
