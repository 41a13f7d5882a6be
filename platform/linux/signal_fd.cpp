/*
 * Blocks the termination signals and reads them from a signalfd instead, putting the earlier mask
 * back at the end. Blocking comes first, because an unblocked signal would still take its default
 * action.
 */
#include "platform/linux/signal_fd.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

SignalFd::SignalFd() {
  sigemptyset(&watched_);
  sigaddset(&watched_, SIGINT);
  sigaddset(&watched_, SIGTERM);
  sigaddset(&watched_, SIGHUP);
  if (pthread_sigmask(SIG_BLOCK, &watched_, &previous_) != 0) return;
  fd_ = UniqueFd(::signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!fd_.valid()) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

SignalFd::~SignalFd() {
  if (fd_.valid()) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int SignalFd::Take() {
  if (!fd_.valid()) return 0;
  signalfd_siginfo info{};
  if (::read(fd_.get(), &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return 0;
  return static_cast<int>(info.ssi_signo);
}

void SignalFd::EndBy(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Reached only if the raise did not end the process; follows the shell's convention, so SIGTERM
  // (15) gives 143.
  std::_Exit(128 + signal);
}

}  // namespace platform
