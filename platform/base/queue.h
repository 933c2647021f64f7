#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace base {

// Queue<T> is a closable first-in first-out queue between threads. With a
// capacity of N > 0, Put waits while N items wait to be taken; with capacity 0,
// every Put waits until a taker has taken its item (a rendezvous).
template <typename T>
class Queue {
 public:
  explicit Queue(size_t capacity = 0) : capacity_(capacity) {}
  Queue(const Queue&) = delete;
  Queue& operator=(const Queue&) = delete;

  // Hands item over; false (item dropped) when the queue is or becomes closed
  // before the hand-over completes.
  bool Put(T item) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return closed_ || items_.size() < std::max<size_t>(capacity_, 1); });
    if (closed_) return false;
    items_.push_back(std::move(item));
    const uint64_t ticket = ++putCount_;
    available_.notify_one();
    if (capacity_ == 0) {
      taken_.wait(lock, [&] { return takeCount_ >= ticket || closed_; });
      if (takeCount_ >= ticket) return true;
      // Closed before a taker came: the item is still the only one waiting. It
      // must not reach a later Take, since the caller is told it was dropped.
      items_.pop_back();
      return false;
    }
    return true;
  }

  // The next item, waiting for one; empty once the queue is closed and drained.
  std::optional<T> Take() {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [&] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    ++takeCount_;
    room_.notify_one();
    taken_.notify_all();
    return item;
  }

  // Closes the queue: waiting Puts fail, Takes drain what is left. True for
  // the call that closed it, false when it was closed already.
  bool Close() {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    closed_ = true;
    room_.notify_all();
    available_.notify_all();
    taken_.notify_all();
    return true;
  }

  bool Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable room_, available_, taken_;
  std::deque<T> items_;
  uint64_t putCount_ = 0, takeCount_ = 0;
  bool closed_ = false;
};

}  // namespace base
