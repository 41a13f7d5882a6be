#pragma once

#include <span>

#include "bridge/flash_access.h"
#include "bridge/progress_view.h"
#include "firmware/firmware_file.h"

namespace firmware {

// Appends the flash bytes of a read-to-file pass to the dump file open in `file`. A write that
// fails or writes fewer bytes than asked ends the pass; when the disk is full (or the quota used
// up) that is reported on `view` first.
class DumpFileSink final : public bridge::DumpSink {
 public:
  // `file` and `view` must outlive this object.
  DumpFileSink(FirmwareFile& file, bridge::UpdateView& view) : file_(file), view_(view) {}
  size_t Append(std::span<const uint8_t> bytes) override;

 private:
  FirmwareFile& file_;
  bridge::UpdateView& view_;
};

}  // namespace firmware
