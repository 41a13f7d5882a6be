/*
 * Keeps the plug state as one small file that is replaced whole, so reader and writer need no lock
 * between them. The reader falls back to plugged when it gets no bytes, and the writer reports
 * failure through its error text.
 */
#include "devsim/sim_plug_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "devsim/sim_state_files.h"
#include "platform/linux/unique_fd.h"

namespace devsim {

std::string SimPlugStatePath(const std::string& sim_dir) {
  return sim_dir + "/plugged";
}

bool ReadSimPlugged(const std::string& sim_dir) {
  // The state folder's rules: non-blocking and regular files only, so a FIFO planted here
  // does not hang the reader.
  std::vector<uint8_t> bytes;
  std::string error;
  if (ReadStateFile(SimPlugStatePath(sim_dir), 64, bytes, error) != StateFileStatus::kRead ||
      bytes.empty()) {
    return true;
  }
  // The first byte decides: "0\n" is unplugged, and any other start counts as plugged.
  return bytes[0] != '0';
}

bool WriteSimPlugged(const std::string& sim_dir, bool plugged, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(sim_dir, ec);
  if (ec) {
    error = "cannot create " + sim_dir + ": " + ec.message();
    return false;
  }
  // The temporary file sits in the same folder because a rename cannot cross filesystems; mkstemp
  // puts the real name into this string.
  std::string temp = sim_dir + "/.plugged.XXXXXX";
  platform::UniqueFd fd(::mkstemp(temp.data()));
  if (!fd.valid()) {
    error = "cannot write in " + sim_dir + ": " + std::strerror(errno);
    return false;
  }
  const char* text = plugged ? "1\n" : "0\n";
  // Syncing before the rename keeps a crash from leaving the final name on unwritten data.
  bool written = ::write(fd.get(), text, 2) == 2 && ::fsync(fd.get()) == 0;
  fd.Reset();
  if (!written || ::rename(temp.c_str(), SimPlugStatePath(sim_dir).c_str()) != 0) {
    error = "cannot write " + SimPlugStatePath(sim_dir) + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace devsim
