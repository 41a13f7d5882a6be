#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace cli {

// How the terminal tools answer Ctrl+C (SIGINT), SIGTERM and SIGHUP. One thread waits for
// them; the others never see them.
//   - While nothing is being written to the device, a signal ends the run at once: the
//     `on_interrupt` callback cleans up and says so, then the process ends by the signal.
//   - While the flash or the MCU is being written (SetWriting), the first signal is answered
//     on standard error ("the update cannot be stopped safely; it ends in about N s") and
//     `on_deferred` is called; the running pass finishes and the program then exits with a
//     failure status (Interrupted tells it). A second signal stops at once, after a warning
//     that the device may need the update again.
class SignalGuard {
 public:
  struct Callbacks {
    std::function<void(int signal)> on_interrupt;  // before ending at once; may be empty
    std::function<void(int signal)> on_deferred;   // the first signal during a write
    std::function<int()> seconds_left;             // estimate of the running write
  };

  // Blocks the three signals in the calling thread and in every thread it starts later: make
  // it first in main, before any other thread exists.
  SignalGuard(std::string program, Callbacks callbacks);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Whether a write to the device is under way.
  void SetWriting(bool writing);
  // The signal that arrived during a write (0: none).
  int Interrupted() const { return deferred_.load(); }
  // Claims standard output for the run's result; false when a signal ending the run claimed
  // it first (the run then prints nothing more). Once the run holds it, a signal no longer
  // ends the run half-way through its output: the run finishes and ends by itself.
  bool ClaimFinalOutput();

 private:
  // The watcher's loop: answers the signals until its stop.
  void Watch(const std::stop_token& stop);
  void Answer(int signal);
  [[noreturn]] void EndBySignal(int signal);

  std::string program_;
  Callbacks callbacks_;
  sigset_t watched_{};
  sigset_t previous_{};
  std::atomic<bool> writing_{false};
  std::atomic<int> deferred_{0};
  enum Owner { kNobody, kRun, kSignal };
  std::atomic<int> output_owner_{kNobody};
  // A real signal the watcher took while the guard was closing; raised again once it is closed.
  int late_signal_ = 0;
  std::jthread watcher_;  // last: stopped and joined before what it uses goes
};

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N".
std::string SignalName(int signal);

}  // namespace cli
