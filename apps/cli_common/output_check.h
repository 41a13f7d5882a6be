#pragma once

#include <cstdio>
#include <string>

namespace cli {

// Flushes `stream` and tells whether everything written to it since it was opened reached its
// file (a full disk, a closed pipe or /dev/full make this false).
bool StreamWritten(std::FILE* stream);

}  // namespace cli
