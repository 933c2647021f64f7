#pragma once

#include <grpcpp/grpcpp.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/base/context.h"
#include "platform/gnmi/gnmi.grpc.pb.h"
#include "tools/gnmi-target/encodings.h"
#include "tools/gnmi-target/faults.h"
#include "tools/gnmi-target/store.h"
#include "tools/gnmi-target/targetOptions.h"
#include "tools/gnmi-target/writeWatchdog.h"

namespace gnmitarget {

// The gNMI service of a simulated device. Every RPC first records the
// client's metadata, then demands the configured credentials and token
// (UNAUTHENTICATED otherwise), then lets the fault intercept it. Get and
// Subscribe answer from the store, Set changes it (PERMISSION_DENIED when
// read-only). Thread-safe.
class Service final : public gnmi::gNMI::Service {
 public:
  // The watchdog watches every subscription write.
  Service(const TargetOptions& options, Encodings encodings, Store& store, const Fault& fault, WriteWatchdog& watchdog);

  base::Metadata lastMetadata() const;
  uint64_t setCalls() const { return setCalls_.load(); }
  // Whether a large answer or a stream ended since the last call, leaving
  // freed memory the allocator may keep.
  bool TakeTrimDue() { return trimDue_.exchange(false); }
  std::string lastRequestCompression() const;

  grpc::Status Capabilities(grpc::ServerContext* context, const gnmi::CapabilityRequest* request,
                            gnmi::CapabilityResponse* response) override;
  grpc::Status Get(grpc::ServerContext* context, const gnmi::GetRequest* request,
                   gnmi::GetResponse* response) override;
  grpc::Status Set(grpc::ServerContext* context, const gnmi::SetRequest* request,
                   gnmi::SetResponse* response) override;
  grpc::Status Subscribe(grpc::ServerContext* context,
                         grpc::ServerReaderWriter<gnmi::SubscribeResponse, gnmi::SubscribeRequest>* stream) override;

 private:
  grpc::Status admit(grpc::ServerContext& context, Rpc rpc);
  grpc::Status answerGet(const gnmi::GetRequest& request, gnmi::GetResponse& response);

  const TargetOptions options_;
  const Encodings encodings_;
  Store& store_;
  const Fault& fault_;
  WriteWatchdog& watchdog_;
  std::atomic<uint64_t> setCalls_{0};
  std::atomic<bool> trimDue_{false};
  mutable std::mutex mutex_;  // guards the two records below
  base::Metadata lastMetadata_;
  std::string lastCompression_;
};

}  // namespace gnmitarget
