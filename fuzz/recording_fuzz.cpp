// Feeds arbitrary files to the reader of recordings (--replay): a damaged or hostile file is
// refused with a message, never read past its end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "record/replay_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  record::ParseReplayScript({data, size}, error);
  return 0;
}
