#pragma once

#include <grpcpp/grpcpp.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.grpc.pb.h"
#include "tools/gnmi-target/store.h"

namespace gnmitarget {

enum class Rpc { kCapabilities, kGet, kSet, kSubscribe };

// The service's side of a Subscribe stream; an interface, so a fault can
// stand between the subscription and the wire.
using SubscribeStream = grpc::ServerReaderWriterInterface<gnmi::SubscribeResponse, gnmi::SubscribeRequest>;

// What a fault knows of one Subscribe stream while it runs.
struct StreamState {
  gnmi::SubscriptionList::Mode mode = gnmi::SubscriptionList::STREAM;  // of the first request
  bool synced = false;  // a sync_response has gone out
};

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
  // True when the fault answered the Set itself, leaving the tree untouched;
  // the response arrives holding its timestamp.
  virtual bool AnswerSet(const gnmi::SetRequest& request, gnmi::SetResponse& response) const;
  // Runs after a subscription's initial updates, before its sync response;
  // true when it ended the subscription.
  virtual bool AfterInitialUpdates(SubscribeStream& stream) const;
  // Runs on every response of a subscription before it is written: what to
  // write instead, response itself (the default, no copy), a rewritten copy
  // in scratch, or nullptr to drop it.
  virtual const gnmi::SubscribeResponse* RewriteSubscribeResponse(const StreamState& state,
                                                                  const gnmi::SubscribeResponse& response,
                                                                  gnmi::SubscribeResponse& scratch) const;
  // Runs when a subscription was served to its end with OK, before the
  // stream closes.
  virtual void BeforeSubscriptionEnds(const StreamState& state, SubscribeStream& stream) const;
};

// The fault modes a target knows, for --help and option checks.
const std::vector<std::string>& FaultModes();

// The fault of a mode name; "" gives the fault that changes nothing.
// InvalidArgument for an unknown mode, naming the known ones.
base::Result<std::unique_ptr<Fault>> NewFault(std::string_view mode);

// A Subscribe stream seen through a fault: every response written passes
// RewriteSubscribeResponse, and the first request read sets the mode.
class FaultedStream final : public SubscribeStream {
 public:
  FaultedStream(SubscribeStream& stream, const Fault& fault) : stream_(stream), fault_(fault) {}

  const StreamState& state() const { return state_; }

  void SendInitialMetadata() override { stream_.SendInitialMetadata(); }
  bool NextMessageSize(uint32_t* size) override { return stream_.NextMessageSize(size); }
  bool Read(gnmi::SubscribeRequest* request) override;
  using SubscribeStream::Write;
  bool Write(const gnmi::SubscribeResponse& response, grpc::WriteOptions options) override;

 private:
  SubscribeStream& stream_;
  const Fault& fault_;
  StreamState state_;
  bool read_ = false;
};

}  // namespace gnmitarget
