#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// Store guards a device's data tree for the server's threads: many readers or
// one writer, and waiting for changes. Stop wakes every waiter for good.
class Store {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Store(std::unique_ptr<Tree> tree) : tree_(std::move(tree)) {}

  // Runs read(const Tree&) under a shared lock and returns its result.
  template <typename F>
  auto Read(F&& read) const {
    std::shared_lock lock(mutex_);
    return read(static_cast<const Tree&>(*tree_));
  }

  // Runs write(Tree&) under the exclusive lock, then wakes the waiters.
  template <typename F>
  void Write(F&& write) {
    {
      std::unique_lock lock(mutex_);
      write(*tree_);
    }
    changed_.notify_all();
  }

  // Waits until the tree's version exceeds seen, the deadline passes or the
  // store stops; returns the version then.
  uint64_t WaitForChange(uint64_t seen, Clock::time_point deadline) const {
    std::shared_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return stopped_ || tree_->version() > seen; });
    return tree_->version();
  }

  void Stop() {
    {
      std::unique_lock lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

  bool stopped() const {
    std::shared_lock lock(mutex_);
    return stopped_;
  }

 private:
  mutable std::shared_mutex mutex_;
  mutable std::condition_variable_any changed_;
  std::unique_ptr<Tree> tree_;
  bool stopped_ = false;
};

}  // namespace gnmitarget
