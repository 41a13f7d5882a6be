/*
 * Lets a program notice that its output was lost.
 */
#include "apps/cli_common/output_check.h"

#include <signal.h>

namespace cli {

void IgnoreBrokenPipe() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

bool StreamWritten(std::FILE* stream) {
  // Flushing comes first, since buffered bytes may fail only now; ferror adds earlier failures.
  const bool flushed = std::fflush(stream) == 0;
  return flushed && std::ferror(stream) == 0;
}

}  // namespace cli
