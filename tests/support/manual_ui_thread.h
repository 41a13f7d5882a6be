#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui_thread.h"

namespace test_support {

// The window's thread for the Qt-free cores, stepped by the test: the thread that made it is
// the window's thread; work posted from any thread waits until the test runs it, and timers
// run on virtual time that moves only when the test says (Elapse).
class ManualUiThread final : public platform::UiThread {
 public:
  ManualUiThread() : owner_(std::this_thread::get_id()) {}
  ~ManualUiThread() override = default;

  bool OnThisThread() const override { return std::this_thread::get_id() == owner_; }

  void Post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(work));
    }
    arrived_.notify_all();
  }

  std::unique_ptr<platform::UiTimer> MakeTimer(std::function<void()> expired) override {
    return std::make_unique<Timer>(*this, std::move(expired));
  }

  // Runs the work posted so far and what it posts in turn; does not wait.
  void RunPosted() {
    while (RunOne()) {
    }
  }

  // Runs posted work, waiting for other threads to post more, until `done` holds. False when
  // nothing came for a minute (a fault of the code under test: the test fails, it does not hang).
  bool RunUntil(const std::function<bool()>& done) {
    for (;;) {
      RunPosted();
      if (done()) return true;
      std::unique_lock lock(mutex_);
      if (!arrived_.wait_for(lock, std::chrono::minutes(1), [this] { return !posted_.empty(); }))
        return false;
    }
  }

  // Moves virtual time on by `ms`: timers that expire meanwhile run in the order of their
  // expiry, each followed by the work it posted.
  void Elapse(uint64_t ms) {
    const uint64_t until = now_ms_ + ms;
    for (;;) {
      Timer* next = nullptr;
      for (Timer* timer : timers_) {
        if (timer->active_ && timer->due_ms_ <= until && (!next || timer->due_ms_ < next->due_ms_))
          next = timer;
      }
      if (next == nullptr) break;
      now_ms_ = next->due_ms_;
      next->active_ = false;
      next->expired_();
      RunPosted();
    }
    now_ms_ = until;
  }

  uint64_t now_ms() const { return now_ms_; }

 private:
  class Timer final : public platform::UiTimer {
   public:
    Timer(ManualUiThread& thread, std::function<void()> expired)
        : thread_(thread), expired_(std::move(expired)) {
      thread_.timers_.push_back(this);
    }
    ~Timer() override { std::erase(thread_.timers_, this); }
    void Start(int interval_ms) override {
      active_ = true;
      due_ms_ = thread_.now_ms_ + static_cast<uint64_t>(interval_ms);
    }
    void Stop() override { active_ = false; }
    bool Active() const override { return active_; }

   private:
    friend class ManualUiThread;
    ManualUiThread& thread_;
    std::function<void()> expired_;
    bool active_ = false;
    uint64_t due_ms_ = 0;
  };

  bool RunOne() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return false;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
    return true;
  }

  const std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> posted_;
  // Touched on the window's thread only.
  std::vector<Timer*> timers_;
  uint64_t now_ms_ = 0;
};

}  // namespace test_support
