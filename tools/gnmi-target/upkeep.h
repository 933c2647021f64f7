#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/gnmi-target/device.h"

namespace gnmitarget {

// Upkeep is the one thread that does the periodic work of a process's
// devices: it hands memory back to the system once a large answer or a
// stream is done with it, and with a counter interval moves every
// interface's in-octets that often, so counters change.
class Upkeep {
 public:
  // The devices must outlive the Upkeep; counterInterval 0: counters stay.
  Upkeep(std::vector<Device*> devices, std::chrono::milliseconds counterInterval);
  ~Upkeep();  // stops and joins the thread
  Upkeep(const Upkeep&) = delete;
  Upkeep& operator=(const Upkeep&) = delete;

 private:
  void run();

  const std::vector<Device*> devices_;
  const std::chrono::milliseconds counterInterval_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gnmitarget
