/*
 * Formats diagnostics in a fixed stack buffer and passes the sink only the characters that were
 * kept.
 */
#include "bridge/debug_format.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace bridge {

void DebugPrintf(platform::DebugSink* sink, const char* format, ...) {
  if (sink == nullptr) return;
  char line[256];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  // vsnprintf returns the untruncated length, so a 300-character line must be cut to 255 here.
  const size_t kept =
      static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
  sink->Write(std::string_view(line, kept));
}

}  // namespace bridge
