#pragma once

#include <functional>
#include <memory>

namespace platform {

// A timer of the window's thread: `expired` runs on that thread once the interval has passed,
// unless the timer was stopped or started again meanwhile.
class UiTimer {
 public:
  virtual ~UiTimer() = default;
  virtual void Start(int interval_ms) = 0;
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
};

// The thread that owns a window and its logic, as that logic sees it: work handed to it from
// any thread runs there after what it is doing now, in the order posted, and its timers. The
// windows give their Qt event loop (desktop::QtUiThread); tests give a loop they step by hand.
class UiThread {
 public:
  virtual ~UiThread() = default;
  // True on the window's thread.
  virtual bool OnThisThread() const = 0;
  // Runs `work` on the window's thread once it is back in its loop. Any thread; never waits.
  // Work still waiting when the UI thread's owner goes away is dropped.
  virtual void Post(std::function<void()> work) = 0;
  // A timer whose expiry runs on the window's thread; `expired` lives as long as the timer.
  virtual std::unique_ptr<UiTimer> MakeTimer(std::function<void()> expired) = 0;
};

// Posts an owner's work to the window's thread and drops it there when the owner has gone
// meanwhile (the owner holds this as a member). The owner is made and destroyed on the
// window's thread, and other threads post only while it lives.
class OwnedPoster {
 public:
  explicit OwnedPoster(UiThread& ui) : ui_(ui), alive_(std::make_shared<char>()) {}

  void Post(std::function<void()> work) {
    ui_.Post([alive = std::weak_ptr<char>(alive_), work = std::move(work)] {
      if (alive.lock()) work();
    });
  }

 private:
  UiThread& ui_;
  std::shared_ptr<char> alive_;
};

}  // namespace platform
