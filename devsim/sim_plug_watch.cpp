/*
 * Turns inotify events on the state folder into arrival and removal notices. The events are just a
 * wake-up: Take drains them, compares the plug file's stamp with the last one, and reads the state
 * when it differs. A failed setup leaves the descriptor invalid, and Take then returns no notices.
 */
#include "devsim/sim_plug_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "devsim/sim_plug_state.h"

namespace devsim {

// The stamp is taken before the watch exists, so a write between the two still shows as a change
// at the next event.
SimPlugWatch::SimPlugWatch(std::string sim_dir, bool plugged)
    : sim_dir_(std::move(sim_dir)), plugged_(plugged), stamp_(PlugFileStamp()) {
  platform::UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd.valid()) return;
  // The plug state is replaced by a rename: watch the folder, not the file.
  const uint32_t events = IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM;
  if (::inotify_add_watch(fd.get(), sim_dir_.c_str(), events) < 0) return;
  fd_ = std::move(fd);
}

std::vector<platform::DeviceNotice> SimPlugWatch::Take() {
  std::vector<platform::DeviceNotice> notices;
  if (!fd_.valid()) return notices;
  alignas(inotify_event) char buffer[4096];
  bool any = false;
  while (::read(fd_.get(), buffer, sizeof buffer) > 0) any = true;
  if (!any) return notices;
  // Another file of the folder changed (a lock, the device's state): the cable did not.
  const Stamp stamp = PlugFileStamp();
  if (stamp == stamp_) return notices;
  // Stored before the state is read, so a write in between differs from this stamp and is looked
  // at on the next event.
  stamp_ = stamp;
  const bool plugged = ReadSimPlugged(sim_dir_);
  if (plugged == plugged_) return notices;
  plugged_ = plugged;
  notices.push_back(plugged ? platform::DeviceNotice::kArrived : platform::DeviceNotice::kRemoved);
  return notices;
}

// Inode and change time are needed because both states are written with the same size, two bytes.
SimPlugWatch::Stamp SimPlugWatch::PlugFileStamp() const {
  struct stat status {};
  if (::lstat(SimPlugStatePath(sim_dir_).c_str(), &status) != 0) return {};
  return {static_cast<uint64_t>(status.st_ino),
          static_cast<int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec,
          static_cast<int64_t>(status.st_size)};
}

}  // namespace devsim
