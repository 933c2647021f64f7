#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace gnmitarget {

// WriteWatchdog ends calls whose client stops reading: a stream write that
// has not completed within the timeout (the client's flow-control window
// stays shut) cancels its call, so the blocked write returns and the
// server's thread and buffers are freed. One thread watches every call.
class WriteWatchdog {
 public:
  explicit WriteWatchdog(std::chrono::milliseconds timeout);
  ~WriteWatchdog();
  WriteWatchdog(const WriteWatchdog&) = delete;
  WriteWatchdog& operator=(const WriteWatchdog&) = delete;

  // Runs write() (a blocking stream write) under watch; its result.
  template <typename F>
  bool Watch(grpc::ServerContext& context, F&& write) {
    arm(context);
    bool written = write();
    disarm(context);
    return written;
  }

 private:
  using Clock = std::chrono::steady_clock;
  void arm(grpc::ServerContext& context);
  void disarm(grpc::ServerContext& context);
  void run();

  const std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<grpc::ServerContext*, Clock::time_point> deadlines_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gnmitarget
