#pragma once

#include "platform/debug_sink.h"

namespace bridge {

// Formats one diagnostic line printf-style into a stack buffer (at most 255 characters) and
// writes it to `sink`; nothing when `sink` is null. Allocates nothing itself.
void DebugPrintf(platform::DebugSink* sink, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace bridge
