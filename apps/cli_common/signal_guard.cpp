#include "apps/cli_common/signal_guard.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace cli {
namespace {

// Wakes the watcher when the guard goes away; never sent from outside.
constexpr int kWakeSignal = SIGUSR1;

void WriteError(const std::string& text) {
  const std::string line = text + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

SignalGuard::SignalGuard(std::string program, Callbacks callbacks)
    : program_(std::move(program)), callbacks_(std::move(callbacks)) {
  sigemptyset(&watched_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, kWakeSignal}) sigaddset(&watched_, signal);
  pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
  watcher_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
}

SignalGuard::~SignalGuard() {
  // The watcher waits in sigwait, which only a signal ends: the stop comes first, then the
  // wake signal that lets the watcher see it.
  watcher_.request_stop();
  pthread_kill(watcher_.native_handle(), kWakeSignal);
  watcher_.join();
  // Signals that arrived meanwhile stay pending and take effect now, as they would have; one the
  // watcher had already taken is sent again.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  if (late_signal_ != 0) ::raise(late_signal_);
}

void SignalGuard::SetWriting(bool writing) {
  writing_ = writing;
}

bool SignalGuard::ClaimFinalOutput() {
  int expected = kNobody;
  return output_owner_.compare_exchange_strong(expected, kRun) || expected == kRun;
}

void SignalGuard::Watch(const std::stop_token& stop) {
  for (;;) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (stop.stop_requested()) {
      if (signal != kWakeSignal) late_signal_ = signal;  // read after join
      return;
    }
    if (signal != kWakeSignal) Answer(signal);
  }
}

void SignalGuard::Answer(int signal) {
  if (writing_.load() && deferred_.load() == 0) {
    deferred_ = signal;
    if (callbacks_.on_deferred) callbacks_.on_deferred(signal);
    const int seconds = callbacks_.seconds_left ? callbacks_.seconds_left() : 1;
    WriteError(
        program_ + ": the update cannot be stopped safely; it ends in about " +
        std::to_string(seconds < 1 ? 1 : seconds) +
        " s. Press Ctrl+C again to stop at once (the device may then need the update again).");
    return;
  }
  int expected = kNobody;
  if (!output_owner_.compare_exchange_strong(expected, kSignal)) return;  // the run is printing
  if (deferred_.load() != 0) {
    WriteError(program_ + ": stopped at once during the update (" + SignalName(signal) +
               "); the device may need the update again.");
  }
  if (callbacks_.on_interrupt) callbacks_.on_interrupt(signal);
  EndBySignal(signal);
}

void SignalGuard::EndBySignal(int signal) {
  // What the run printed so far, unless another thread is inside a write to standard output
  // (possibly blocked on a full pipe): the end must not wait for it.
  if (ftrylockfile(stdout) == 0) {
    std::fflush(stdout);
    funlockfile(stdout);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // not reached: the default action ends the process
}

}  // namespace cli
