/*
 * Unlinks the pending path under the mutex, then forgets it, so a repeated call does nothing.
 */
#include "apps/cli_common/pending_file.h"

#include <unistd.h>

namespace cli {

void PendingFile::RemoveNow() {
  std::lock_guard lock(mutex_);
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace cli
