#pragma once

#include <mutex>
#include <optional>
#include <utility>

namespace platform {

// A mailbox from worker threads to the window's thread that keeps only what is still worth
// showing: a value put while an earlier one waits is merged into it by `Merge` (the latest
// value wins, or field by field for partial changes), so a fast producer costs the window one
// repaint per visit, however often it reports. Put tells whether the window's thread must be
// woken: only the first put after a take does, so one wake-up is ever outstanding.
template <typename T, typename Merge>
class LatestValue {
 public:
  explicit LatestValue(Merge merge = Merge()) : merge_(std::move(merge)) {}

  // Any thread. True: nothing was waiting, so the caller posts one visit of the window's thread.
  bool Put(T value) {
    std::lock_guard lock(mutex_);
    if (waiting_) {
      merge_(*waiting_, std::move(value));
      return false;
    }
    waiting_ = std::move(value);
    return true;
  }
  // The window's thread: what waits, if anything; the box is empty afterwards.
  std::optional<T> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(waiting_, std::nullopt);
  }

 private:
  Merge merge_;
  std::mutex mutex_;
  std::optional<T> waiting_;
};

// The merge of values that replace each other whole.
struct ReplaceWithLatest {
  template <typename T>
  void operator()(T& waiting, T&& later) const {
    waiting = std::move(later);
  }
};

}  // namespace platform
