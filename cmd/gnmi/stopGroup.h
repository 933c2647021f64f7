#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

namespace probe {

// The streams of one run, ended together (by SIGINT or SIGTERM): each stream
// adds its own stop while it runs, and Stop calls every one of them and ends
// every wait. A stop must not call into the group. Any thread.
class StopGroup {
 public:
  // Adds stop, or calls it at once when the group has stopped already; the
  // value is what Remove takes.
  size_t Add(std::function<void()> stop);
  void Remove(size_t id);
  void Stop();
  // Waits for `wait` or until Stop; true when the group has stopped.
  bool WaitFor(std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<size_t, std::function<void()>> stops_;
  size_t nextId_ = 0;
  bool stopped_ = false;
};

}  // namespace probe
