#pragma once

#include <cstdio>
#include <string>

namespace cli {

// Makes a write to a closed pipe (`tool | head -c1`) an error that the write reports (EPIPE)
// instead of a signal that ends the program: the run then finishes what it was doing on the
// device and fails because its output could not be written. Call it first in main.
void IgnoreBrokenPipe();

// Flushes `stream` and tells whether everything written to it since it was opened reached its
// file (a full disk, a closed pipe or /dev/full make this false).
bool StreamWritten(std::FILE* stream);

}  // namespace cli
