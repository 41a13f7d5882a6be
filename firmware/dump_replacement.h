#pragma once

#include <string>

#include "firmware/firmware_file.h"

namespace firmware {

// A dump never empties the file it is to replace before it is complete: it goes into a new
// file beside the target ("." + its name + a unique ending), which replaces the target only
// once the dump has passed. A failed or interrupted dump leaves an earlier backup as it was,
// and the next dump to the same target removes what a killed one left beside it.
class DumpReplacement {
 public:
  // Whether `target` can be replaced by a dump: a regular file or no file, in a folder where a
  // new file can be made. False with `error` set (nothing is changed either way).
  static bool CheckTarget(const std::string& target, std::string& error);

  // Opens the new file into `file`, for the dump to write, with the mode `target` has (or the
  // usual one). False with `error` set.
  bool Open(FirmwareFile& file, const std::string& target, std::string& error);
  // After the dump: `passed` renames the new file over the target (false with `error` when
  // that fails); otherwise the new file is removed. Either way the slot's handle is closed.
  bool Finish(FirmwareFile& file, bool passed, std::string& error);
  // The new file while the dump runs; empty otherwise.
  const std::string& temporary() const { return temporary_; }

 private:
  std::string target_;
  std::string temporary_;
};

}  // namespace firmware
