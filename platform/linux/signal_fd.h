#pragma once

#include <signal.h>

#include "platform/linux/unique_fd.h"

namespace platform {

// SIGINT, SIGTERM and SIGHUP as readable events of a file descriptor (signalfd), for a program
// with an event loop. Make it first in main, before any thread starts: the signals are blocked
// in the calling thread and in every thread it starts later, so they arrive only here.
class SignalFd {
 public:
  SignalFd();
  ~SignalFd();
  SignalFd(const SignalFd&) = delete;
  SignalFd& operator=(const SignalFd&) = delete;

  // -1 when no descriptor could be made (the signals then keep their default action).
  int Fd() const { return fd_.valid() ? fd_.get() : -1; }
  // The next waiting signal; 0 when none waits.
  int Take();
  // Ends the process by `signal` as if it had never been caught.
  [[noreturn]] static void EndBy(int signal);

 private:
  sigset_t watched_{};
  sigset_t previous_{};
  UniqueFd fd_;
};

}  // namespace platform
