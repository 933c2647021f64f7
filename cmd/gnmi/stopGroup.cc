#include "cmd/gnmi/stopGroup.h"

namespace probe {

size_t StopGroup::Add(std::function<void()> stop) {
  std::unique_lock lock(mutex_);
  if (stopped_) {
    lock.unlock();
    stop();
    return 0;
  }
  const size_t id = ++nextId_;
  stops_.emplace(id, std::move(stop));
  return id;
}

void StopGroup::Remove(size_t id) {
  std::lock_guard lock(mutex_);
  stops_.erase(id);
}

void StopGroup::Stop() {
  {
    // Called locked: a stream's stop refers to the stream, which Remove
    // therefore outlasts. A stop must not call back into the group.
    std::lock_guard lock(mutex_);
    stopped_ = true;
    for (auto& [id, stop] : stops_) stop();
  }
  changed_.notify_all();
}

bool StopGroup::WaitFor(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, wait, [&] { return stopped_; });
}

}  // namespace probe
