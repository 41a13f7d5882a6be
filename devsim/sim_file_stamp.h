#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace devsim {

// Tells one version of a state-folder file from another: each save replaces the file with a
// new one (a new inode), so the stamp changes even within one tick of the file times.
struct FileStamp {
  uint64_t inode = 0;
  int64_t modified_ns = 0;
  int64_t size = -1;  // -1: missing
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` itself (a link is not followed); the missing stamp when there is none.
inline FileStamp StampOf(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return {};
  FileStamp stamp;
  stamp.inode = static_cast<uint64_t>(status.st_ino);
  stamp.modified_ns =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  stamp.size = static_cast<int64_t>(status.st_size);
  return stamp;
}

}  // namespace devsim
