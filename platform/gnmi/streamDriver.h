#pragma once

#include <grpcpp/completion_queue.h>

#include <mutex>
#include <thread>

namespace gnmi {

// The one thread that runs a run's asynchronous streams (Client::SubscribeAsync):
// it reads every stream's connection from its completion queue and calls the
// streams' handlers, so thousands of open streams cost this thread alone,
// and a response wakes no other. Destroy it only once every stream started
// on it has called OnEnd; it then waits for the last of their work.
class StreamDriver {
 public:
  // Every completion's tag is one of these: what it completes.
  class Step {
   public:
    virtual void Done(bool ok) = 0;

   protected:
    ~Step() = default;
  };

  StreamDriver();
  ~StreamDriver();
  StreamDriver(const StreamDriver&) = delete;
  StreamDriver& operator=(const StreamDriver&) = delete;

  grpc::CompletionQueue& queue() { return queue_; }

  // Held by a thread while it builds a stream and starts its first step. The
  // driver's thread takes it before each step, so what was built before the
  // start is seen by the step's thread without leaning on the completion
  // queue's own ordering, which ThreadSanitizer cannot see into.
  std::unique_lock<std::mutex> Starting() { return std::unique_lock<std::mutex>(starting_); }

 private:
  grpc::CompletionQueue queue_;
  std::mutex starting_;
  std::thread thread_;
};

}  // namespace gnmi
