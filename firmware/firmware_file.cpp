/*
 * Fills and empties the one slot that holds either a loaded image or the open dump file. A load
 * releases the slot, opens the path, checks the size and reads the content, leaving any error
 * number in the slot. Opening does nothing while a handle is valid, so a release has to come
 * before another file can take the slot.
 */
#include "firmware/firmware_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "bridge/debug_format.h"

namespace firmware {
namespace {

// Opens without blocking on a FIFO or device, then goes back to blocking I/O.
platform::UniqueFd OpenPath(const std::string& path, bool for_reading) {
  const int flags = for_reading ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC);
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the caller's
  // fstat could turn it down.
  platform::UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fd.valid()) {
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status >= 0) ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

// Reads up to `size` bytes; the number read.
uint32_t ReadAll(int fd, uint8_t* out, uint32_t size) {
  uint32_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

}  // namespace

int OpenFirmwareFile(FirmwareFile& file, const std::string& path, bool for_reading,
                     platform::DebugSink* debug) {
  if (file.IsOpen()) return 0;
  platform::UniqueFd fd = OpenPath(path, for_reading);
  // OpenPath makes no system call after a failed open, so errno is still the one open set.
  if (!fd.valid()) return errno;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno;
  if (for_reading && !S_ISREG(info.st_mode)) return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  const auto size = static_cast<uint64_t>(info.st_size);
  bridge::DebugPrintf(debug, "FileSize %s = [%u] [%u]\n", for_reading ? "READ" : "WRITE",
                      static_cast<uint32_t>(size >> 32), static_cast<uint32_t>(size));
  file.handle = std::move(fd);
  file.for_writing = !for_reading;
  file.path = path;
  return 0;
}

uint32_t LoadFirmwareFile(FirmwareFile& file, const std::string& path, platform::DebugSink* debug) {
  // The slot is released, but the memory of the image it held is kept for this one: the refresh
  // and the update load the same images again and again.
  std::vector<uint8_t> memory;
  // With the buffer moved out, the shrink_to_fit in ReleaseFirmwareFile finds an empty vector and
  // cannot free the memory.
  memory.swap(file.data);
  ReleaseFirmwareFile(file);
  memory.clear();
  file.data.swap(memory);
  file.path = path;
  file.load_error = OpenFirmwareFile(file, path, true, debug);
  if (file.load_error != 0) return 0;
  struct stat info {};
  if (::fstat(file.handle.get(), &info) != 0) {
    file.load_error = errno;
    return 0;
  }
  const auto file_size = static_cast<uint64_t>(info.st_size);
  // Compared in 64 bits, before the narrowing below: a size of 0x100000010 would otherwise pass as
  // 16 bytes.
  if (file_size > kMaxImageFileSize) {
    file.load_error = EFBIG;
    return 0;
  }
  const auto size = static_cast<uint32_t>(file_size);
  try {
    // An empty file gives one zero byte, length 0 and no load_error, so a caller has to test the
    // length too.
    file.data.assign(size_t{size} + 1, 0);
  } catch (const std::bad_alloc&) {
    file.data.clear();
    file.load_error = ENOMEM;
    if (debug != nullptr) debug->Write("Error allocating memory\n");
    return 0;
  }
  file.length = ReadAll(file.handle.get(), file.data.data(), size);
  // A file that shrank after fstat, or a read error, ends up here; a partial image is not kept.
  if (file.length != size) {
    file.load_error = EIO;
    file.data.clear();
    file.length = 0;
  }
  return file.length;
}

void ReleaseFirmwareFile(FirmwareFile& file) {
  file.data.clear();
  file.data.shrink_to_fit();
  file.length = 0;
  file.load_error = 0;
  // Must come before Reset, which gives up the descriptor.
  if (file.IsOpen() && file.for_writing) ::fsync(file.handle.get());
  file.handle.Reset();
  file.for_writing = false;
}

}  // namespace firmware
