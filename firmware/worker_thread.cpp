#include "firmware/worker_thread.h"

namespace firmware {

bool WorkerThread::Start(std::function<void()> work) {
  if (OnWorkerThread()) {
    work();
    return true;
  }
  if (running_.load()) return false;
  Join();
  running_ = true;
  // The worker notes its own id: the thread object is assigned by the starting thread, maybe
  // only after the worker has begun, so the worker must not read it.
  thread_ = std::thread([this, work = std::move(work)] {
    worker_id_ = std::this_thread::get_id();
    work();
    worker_id_ = std::thread::id{};
    running_ = false;
  });
  return true;
}

void WorkerThread::Join() {
  if (thread_.joinable() && !OnWorkerThread()) thread_.join();
}

}  // namespace firmware
