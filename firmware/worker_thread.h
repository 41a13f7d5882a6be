#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace firmware {

// The one worker thread slot of the updater: at most one worker runs at a time. The thread is
// joined before a new one starts and when the slot goes away, so no worker outlives the state
// it uses. A worker is never stopped half-way: a pass on the device always finishes.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { Join(); }

  // Runs `work` on a new thread. Called on the worker's own thread (a worker handing over to
  // the next one), runs `work` right there instead. False when another worker is still running.
  // Start and Join are called by the owning thread and, for a hand-over, by the worker itself.
  bool Start(std::function<void()> work);
  // Waits for the running worker, if any.
  void Join();
  bool Running() const { return running_.load(); }
  // True on the thread of the running worker while it works.
  bool OnWorkerThread() const { return std::this_thread::get_id() == worker_id_.load(); }

 private:
  // Touched by the owning thread only: the worker learns who it is from `worker_id_`, which it
  // sets itself, so a hand-over never reads `thread_` while the owner is still assigning it.
  std::jthread thread_;
  std::atomic<std::thread::id> worker_id_{};
  std::atomic<bool> running_{false};
};

}  // namespace firmware
