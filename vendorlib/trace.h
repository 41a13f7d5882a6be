#pragma once

#include <cstdarg>
#include <cstdio>

#include "platform/debug_sink.h"

namespace vendorlib {

// The one trace function of the device library and the audio layer: printf-style texts that
// go nowhere unless a sink is attached (the place where a debug log attaches).
class Trace {
 public:
  void Attach(platform::DebugSink* sink) { sink_ = sink; }

  __attribute__((format(printf, 2, 3))) void operator()(const char* format, ...) const {
    if (sink_ == nullptr) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink_->Write(text);
  }

 private:
  platform::DebugSink* sink_ = nullptr;
};

}  // namespace vendorlib
