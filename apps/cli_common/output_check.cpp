#include "apps/cli_common/output_check.h"

namespace cli {

bool StreamWritten(std::FILE* stream) {
  const bool flushed = std::fflush(stream) == 0;
  return flushed && std::ferror(stream) == 0;
}

}  // namespace cli
