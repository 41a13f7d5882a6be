// Feeds arbitrary USB configuration descriptors to the extension-unit parser of the Linux
// video backend: malformed blobs give no units, never a read past the end.
#include <cstddef>
#include <cstdint>

#include "platform/linux/uvc_descriptors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  platform::ParseUvcExtensionUnits({data + 1, size - 1}, data[0]);
  return 0;
}
