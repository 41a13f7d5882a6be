/*
 * Runs posted operations on one worker thread. The posting calls, the worker and WaitUntilIdle
 * share the item list and the running flag under one mutex, and one condition variable wakes both
 * the worker and those waiting for idle. The mutex is free while an operation runs, so an
 * operation may post further work.
 */
#include "mixer_core/device_queue.h"

#include <algorithm>
#include <exception>

namespace mixer {

DeviceQueue::DeviceQueue() : thread_([this](std::stop_token stop) { Run(stop); }) {}

void DeviceQueue::Post(Operation operation) {
  {
    std::lock_guard lock(mutex_);
    // Tested under the mutex: an item accepted here is in the list before the worker can find the
    // list empty and end.
    if (thread_.get_stop_token().stop_requested()) return;
    items_.push_back({std::nullopt, std::move(operation)});
  }
  changed_.notify_all();
}

void DeviceQueue::PostReplacing(int slot, Operation operation) {
  {
    std::lock_guard lock(mutex_);
    if (thread_.get_stop_token().stop_requested()) return;
    const auto waiting = std::find_if(items_.begin(), items_.end(),
                                      [slot](const Item& item) { return item.slot == slot; });
    if (waiting != items_.end()) {
      waiting->operation = std::move(operation);
      // The list already held this item, so the worker needs no new wake-up.
      return;
    }
    items_.push_back({slot, std::move(operation)});
  }
  changed_.notify_all();
}

void DeviceQueue::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  // The item being run has left the list, so the flag is tested as well. An operation must not
  // call this, as it would wait for itself.
  changed_.wait(lock, [this] { return items_.empty() && !running_item_; });
}

void DeviceQueue::Stop() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void DeviceQueue::Run(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Wakes for a new item or the stop; once stopped, the items left still run.
    if (!changed_.wait(lock, stop, [this] { return !items_.empty(); })) return;
    Operation operation = std::move(items_.front().operation);
    items_.pop_front();
    running_item_ = true;
    lock.unlock();
    try {
      operation();
    } catch (const std::exception&) {
      // An operation that failed this way is over; the ones after it still run.
    }
    // Destroys what the operation captured while the mutex is free and before the queue can count
    // as idle.
    operation = nullptr;
    lock.lock();
    running_item_ = false;
    changed_.notify_all();
  }
}

}  // namespace mixer
