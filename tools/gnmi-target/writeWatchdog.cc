/*
 * Handlers add and remove a deadline per call in a map guarded by mutex_, while the thread sleeps
 * until the earliest one and cancels the calls that are past it.
 */
#include "tools/gnmi-target/writeWatchdog.h"

#include <algorithm>

namespace gnmitarget {

WriteWatchdog::WriteWatchdog(std::chrono::milliseconds timeout) : timeout_(timeout), thread_([this] { run(); }) {}

WriteWatchdog::~WriteWatchdog() {
  {
    // Set under the lock, so run() can't miss it between testing stopping_ and starting to wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void WriteWatchdog::arm(grpc::ServerContext& context) {
  {
    std::lock_guard lock(mutex_);
    deadlines_[&context] = Clock::now() + timeout_;
  }
  wake_.notify_all();
}

// Under the lock, so the watchdog never cancels a call whose handler has moved on.
void WriteWatchdog::disarm(grpc::ServerContext& context) {
  std::lock_guard lock(mutex_);
  deadlines_.erase(&context);
}

void WriteWatchdog::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Clock::time_point now = Clock::now(), next = Clock::time_point::max();
    for (auto it = deadlines_.begin(); it != deadlines_.end();) {
      if (it->second <= now) {
        it->first->TryCancel();
        // Dropped here so the call is cancelled once; the later erase in disarm() then finds
        // nothing, which is harmless.
        it = deadlines_.erase(it);
      } else {
        next = std::min(next, it->second);
        ++it;
      }
    }
    // No call is armed, so sleep until arm() or the destructor notifies; a spurious wakeup only
    // causes another scan.
    if (next == Clock::time_point::max()) wake_.wait(lock);
    else wake_.wait_until(lock, next);
  }
}

}  // namespace gnmitarget
