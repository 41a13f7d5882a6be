#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace mixer {

// The device thread: one worker that runs the window's device work one operation after the
// other, in the order posted, so none of it overlaps and the window never waits for it.
class DeviceQueue {
 public:
  using Operation = std::function<void()>;

  DeviceQueue();
  // Runs what is still queued, then ends the thread (Stop).
  ~DeviceQueue();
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
  void Run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool running_item_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mixer
