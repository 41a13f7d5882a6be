#include "apps/cli_common/output_check.h"

#include <unistd.h>

#include "apps/cli_common/pending_file.h"

namespace cli {

bool StreamWritten(std::FILE* stream) {
  const bool flushed = std::fflush(stream) == 0;
  return flushed && std::ferror(stream) == 0;
}

void PendingFile::RemoveNow() {
  std::lock_guard lock(mutex_);
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace cli
