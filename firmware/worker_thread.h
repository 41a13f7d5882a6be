#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace firmware {

// The one worker thread slot of the updater: at most one worker runs at a time. The thread is
// joined before a new one starts and when the slot goes away, so no worker outlives the state
// it uses.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { Join(); }

  // Runs `work` on a new thread. Called on the worker's own thread (a worker handing over to
  // the next one), runs `work` right there instead. False when another worker is still running.
  bool Start(std::function<void()> work);
  // Waits for the running worker, if any.
  void Join();
  bool Running() const { return running_.load(); }
  bool OnWorkerThread() const { return worker_id_.load() == std::this_thread::get_id(); }

 private:
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<std::thread::id> worker_id_{};
};

}  // namespace firmware
