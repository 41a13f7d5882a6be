#pragma once

#include <span>
#include <string_view>

#include "bridge/flash_access.h"
#include "bridge/progress_view.h"
#include "firmware/firmware_file.h"

namespace firmware {

// The warning shown when the disk of the dump file is full.
inline constexpr std::string_view kDiskFullTitle = "Dump Filter failure";
inline constexpr std::string_view kDiskFullText =
    "The disk containing dump file has run out of space, so the dump filter has been "
    "stopped.\r\n\r\n"
    "You must set a new dump file name or restart the graph to clear this filter error.";

// Appends the flash bytes of a read-to-file pass to the dump file open in `file`. A write that
// fails or writes fewer bytes than asked ends the pass; when the disk is full (or the quota used
// up) the "Dump Filter failure" warning is shown on `view` first.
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
