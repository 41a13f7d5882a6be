/*
 * Keeps device state as whole files in one folder and reports failures as a status or bool plus a
 * readable error text. Reading opens the file once, then checks and reads through that same
 * descriptor, so the checks hold for the very file that is read. Writing fills a temporary file
 * beside the target and renames it over the target. The cleanup finds abandoned temporaries
 * because it builds their names from the same prefix. Nothing here takes a lock; callers arrange
 * that.
 */
#include "devsim/sim_state_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/unique_fd.h"

namespace devsim {
namespace {

std::string SystemError(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// ".NAME." : the start of every temporary file that replaces NAME.
std::string TemporaryPrefix(const std::string& name) {
  return "." + name + ".";
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal that arrives before any byte is written is no failure. A short write only moves
    // done forward, and the loop sends the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool PrepareStateFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  // An error from this call is not reported: exists() is then false, and create_directories below
  // sets ec afresh.
  const auto status = std::filesystem::status(folder, ec);
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) return true;
    error = folder + ": not a folder (the simulated device keeps its state in a folder)";
    return false;
  }
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": cannot be created: " + ec.message();
    return false;
  }
  return true;
}

StateFileStatus ReadStateFile(const std::string& path, size_t max_bytes,
                              std::vector<uint8_t>& bytes, std::string& error) {
  bytes.clear();
  platform::UniqueFd fd(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  if (!fd.valid()) {
    if (errno == ENOENT) return StateFileStatus::kMissing;
    error = errno == ELOOP ? path + ": a symbolic link, not a state file" : SystemError(path);
    return StateFileStatus::kBad;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = SystemError(path);
    return StateFileStatus::kBad;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path + ": not a regular file";
    return StateFileStatus::kBad;
  }
  // Checked before the resize, so max_bytes also bounds the memory taken. A file of exactly
  // max_bytes is accepted.
  if (static_cast<uint64_t>(info.st_size) > max_bytes) {
    error = path + ": too large for a state file";
    return StateFileStatus::kBad;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = SystemError(path);
      return StateFileStatus::kBad;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);  // a file that shrank meanwhile
  return StateFileStatus::kRead;
}

bool WriteStateFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  const std::filesystem::path target(path);
  std::string temporary =
      (target.parent_path() / (TemporaryPrefix(target.filename().string()) + "XXXXXX")).string();
  platform::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.valid()) {
    error = SystemError("cannot write in " + target.parent_path().string());
    return false;
  }
  // mkostemp creates the file for its owner only, so the mode is widened to 0644 here, independent
  // of the umask and before the rename makes it visible.
  const bool written = WriteAll(fd.get(), bytes) && ::fchmod(fd.get(), 0644) == 0;
  // Saved at once, because closing and unlinking can change errno before the message is built.
  const int write_error = errno;
  fd.Reset();
  if (!written) {
    ::unlink(temporary.c_str());
    error = path + ": cannot be written: " + std::strerror(write_error);
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = SystemError(path);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void RemoveLeftoverTemporaries(const std::string& folder, const std::vector<std::string>& names) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    for (const std::string& name : names) {
      const std::string prefix = TemporaryPrefix(name);
      // The six characters are those mkostemp fills in. For flash.bin the prefix .flash.bin. has
      // 11 characters, so only names of exactly 17 match.
      if (entry.size() == prefix.size() + 6 && entry.starts_with(prefix) &&
          it->symlink_status(ec).type() == std::filesystem::file_type::regular) {
        std::filesystem::remove(it->path(), ec);
      }
    }
  }
}

}  // namespace devsim
