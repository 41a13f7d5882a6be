/*
 * Writes dump bytes to an open file, continuing after partial writes, and returns the count
 * written.
 */
#include "firmware/dump_file.h"

#include <unistd.h>

#include <cerrno>

namespace firmware {

size_t DumpFileSink::Append(std::span<const uint8_t> bytes) {
  if (!file_.IsOpen() || !file_.for_writing) return 0;
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(file_.handle.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A zero return sets no errno, so 0 keeps a stale ENOSPC from being reported as disk full.
      error = n < 0 ? errno : 0;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (done < bytes.size() && (error == ENOSPC || error == EDQUOT)) {
    view_.ReportDumpDiskFull();
  }
  return done;
}

}  // namespace firmware
