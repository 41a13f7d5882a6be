#pragma once

namespace updater_core {

// The intervals of the window's timers, in milliseconds. Tests shorten them.
struct WindowTimings {
  int arrival_ms = 3000;      // device arrival notice -> refresh
  int removal_ms = 1000;      // device removal notice -> refresh
  int update_wait_ms = 1000;  // the Update command's wait before the MCU update
  int frame_ms = 16;          // worker progress reaches the widgets at most once per frame
};

// Decides what the window does with device arrival and removal notices. A notice starts the
// refresh timer (arrival: only while no device is open; removal: restarting a running timer);
// when the timer runs out the window refreshes. While a worker or a refresh runs, the device
// must not be refreshed: notices and timer ends are held back, and one refresh answers them
// all once it is over.
class NoticeGate {
 public:
  struct Action {
    int start_timer_ms = 0;  // > 0: (re)start the refresh timer with this interval
    bool refresh_now = false;
  };

  explicit NoticeGate(const WindowTimings& timings) : timings_(timings) {}

  Action OnArrival(bool device_present);
  Action OnRemoval();
  // The refresh timer ran out (the window has stopped it).
  Action OnTimer();
  // A worker or a refresh starts or ends. The end answers held-back notices.
  void BeginBusy() { busy_ = true; }
  Action EndBusy();

  bool busy() const { return busy_; }
  bool held() const { return held_; }

 private:
  Action HoldIfBusy(Action action);

  WindowTimings timings_;
  bool busy_ = false;
  bool held_ = false;
};

}  // namespace updater_core
