#pragma once

#include <string>

#include "bridge/bridge_device.h"

namespace firmware {

// What the user is told about the cause of a failed update or dump.
enum class FailedJob { kUpdate, kDump };

// One sentence on `cause` with what to do next, for example "The device was disconnected
// during the update; reconnect it and run the update again."; empty for kNone.
std::string CauseText(bridge::FailureCause cause, FailedJob job);

// Appends `sentence` to `text`, with a space between them.
void AppendSentence(std::string& text, const std::string& sentence);

}  // namespace firmware
