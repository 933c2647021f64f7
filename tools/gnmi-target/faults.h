#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string_view>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.grpc.pb.h"
#include "tools/gnmi-target/store.h"

namespace gnmitarget {

enum class Rpc { kCapabilities, kGet, kSet, kSubscribe };

using SubscribeStream = grpc::ServerReaderWriter<gnmi::SubscribeResponse, gnmi::SubscribeRequest>;

// A Fault makes the target misbehave the way one kind of broken device does.
// Each hook is a seam in the service; the defaults leave the service as it is.
// Hooks run on the server's threads and keep no state.
class Fault {
 public:
  virtual ~Fault() = default;
  // A status other than OK ends the RPC before it is served.
  virtual grpc::Status Intercept(Rpc rpc, grpc::ServerContext& context, const Store& store) const;
  virtual void RewriteGetRequest(gnmi::GetRequest& request) const;
  virtual void RewriteGetResponse(gnmi::GetResponse& response) const;
  // Runs after a subscription's initial updates, before its sync response;
  // true when it ended the subscription.
  virtual bool AfterInitialUpdates(SubscribeStream& stream) const;
};

// The fault of a mode name; "" gives the fault that changes nothing.
// InvalidArgument for an unknown mode, naming the known ones.
base::Result<std::unique_ptr<Fault>> NewFault(std::string_view mode);

}  // namespace gnmitarget
