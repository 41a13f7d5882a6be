/*
 * Runs one job at a time on a thread, or inline when the running worker itself asks.
 */
#include "firmware/worker_thread.h"

namespace firmware {

bool WorkerThread::Start(std::function<void()> work) {
  if (running_.load() && OnWorkerThread()) {
    work();
    return true;
  }
  if (running_.load()) return false;
  // A finished thread stays joinable, so it is joined before `thread_` is reassigned.
  Join();
  running_ = true;
  thread_ = std::jthread([this, work = std::move(work)] {
    worker_id_ = std::this_thread::get_id();
    work();
    worker_id_ = std::thread::id();
    running_ = false;
  });
  return true;
}

void WorkerThread::Join() {
  if (thread_.joinable() && !OnWorkerThread()) thread_.join();
}

}  // namespace firmware
