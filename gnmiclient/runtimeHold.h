#pragma once

#include <memory>

namespace grpc {
class Channel;
}  // namespace grpc

namespace gnmi {

// Keeps gRPC's runtime (its event engine with a pool of threads per core and
// a timer thread) alive while it lives. The runtime goes when its last channel
// does, and every call here dials a channel of its own, so a run of many short
// calls one after another would start and stop those threads for each call.
// Hold one for a run that reaches many devices. It opens no connection.
class RuntimeHold {
 public:
  RuntimeHold();
  ~RuntimeHold();
  RuntimeHold(const RuntimeHold&) = delete;
  RuntimeHold& operator=(const RuntimeHold&) = delete;

 private:
  // A channel that is never used: channels are what hold the runtime.
  std::shared_ptr<grpc::Channel> channel_;
};

}  // namespace gnmi
