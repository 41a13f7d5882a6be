#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace mixer {

// The device thread: one worker that runs the window's device work one operation after the
// other, in the order posted, so none of it overlaps and the window never waits for it.
class DeviceQueue {
 public:
  using Operation = std::function<void()>;

  DeviceQueue();
  // Going away stops the thread as Stop does: what is still queued runs first.
  DeviceQueue(const DeviceQueue&) = delete;
  DeviceQueue& operator=(const DeviceQueue&) = delete;

  // Queues `operation`. Ignored after Stop.
  void Post(Operation operation);
  // Queues `operation` under `slot`: while an operation of the same slot still waits, it is
  // replaced in its place instead, so a burst of slider moves sends only the latest position.
  void PostReplacing(int slot, Operation operation);

  // Blocks until everything posted so far has run (tests and the program's end).
  void WaitUntilIdle();
  // Runs what is queued, then ends and joins the thread. Later posts are dropped.
  void Stop();

 private:
  struct Item {
    std::optional<int> slot;
    Operation operation;
  };
  // The thread's loop: runs the items as they come; once stopped, runs what is left and ends.
  void Run(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any changed_;  // items posted, an item done, or the stop
  std::deque<Item> items_;
  bool running_item_ = false;
  std::jthread thread_;  // last: stopped and joined before the queue it runs goes
};

}  // namespace mixer
