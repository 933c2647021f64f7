#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>
#include <vector>

namespace hostile {

// How a RawTarget answers every call of one RPC: after the client's first
// request, the given message bytes written as they are (they need not be a
// well-formed response), then one way to end.
struct Script {
  enum class End {
    kFinish,         // send `status`
    kStall,          // send nothing more until the client gives up
    kFlood,          // write the last message again and again until the client gives up
    kAfterHalfClose, // send `status` once the client has closed its side
    kEveryRequest,   // write the messages again for every later request; `status` at the half-close
  };
  std::vector<std::string> messages;
  End end = End::kFinish;
  grpc::Status status;
  std::string method = "Get";  // the RPC answered: "Get", "Set" or "Subscribe"
};

// A gNMI device that answers one RPC with raw bytes, so that tests can send
// what a well-behaved protobuf serializer would refuse or take ages to build.
// Serves on 127.0.0.1 with a free port and no credentials; every other RPC is
// UNIMPLEMENTED. The script is read by the server's threads and must not
// change while the target runs.
class RawTarget {
 public:
  explicit RawTarget(Script script);
  ~RawTarget();
  RawTarget(const RawTarget&) = delete;
  RawTarget& operator=(const RawTarget&) = delete;

  std::string address() const;  // "127.0.0.1:<port>"; empty when the server did not start

 private:
  class Service;
  Script script_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
};

}  // namespace hostile
