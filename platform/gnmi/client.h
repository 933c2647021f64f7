#pragma once

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <memory>

#include "platform/base/context.h"
#include "platform/base/result.h"
#include "platform/gnmi/encodedGetResponse.h"
#include "platform/gnmi/encodedSetResponse.h"
#include "platform/gnmi/encodedSubscribeResponse.h"
#include "platform/gnmi/gnmi.grpc.pb.h"
#include "platform/gnmi/streamDriver.h"

namespace gnmi {

// One open Subscribe stream. Reads and writes may come from different threads,
// at most one of each at a time; Cancel from any thread.
class SubscribeStream {
 public:
  virtual ~SubscribeStream() = default;
  virtual base::Error Write(const SubscribeRequest& request) = 0;
  // Half-closes: no more requests follow. A failure shows in the next Read.
  virtual void CloseWrites() = 0;
  // The next response; nullptr when the target ended the stream without error.
  virtual base::Result<std::shared_ptr<SubscribeResponse>> Read() = 0;
  // The same, left encoded (see encodedSubscribeResponse.h). A stream whose
  // responses come parsed encodes them again.
  virtual base::Result<std::shared_ptr<const EncodedSubscribeResponse>> ReadEncoded();
  virtual void Cancel() = 0;
};

// Told of one stream opened by Client::SubscribeAsync, on its driver's
// thread: each response in arrival order (the next one is read only once
// the handler has returned, so a slow handler slows its stream and holds no
// backlog), then once OnEnd with the error that ended the stream, none when
// the target ended it. Keep both short: every stream of the driver waits.
class SubscribeHandler {
 public:
  virtual ~SubscribeHandler() = default;
  // Each response as it came off the wire, for a handler that reads it so:
  // a notification of millions of updates then costs about its size on the
  // wire, not the parsed message's many times that. An error ends the
  // stream, and OnEnd is told it. By default the response is parsed for
  // OnResponse, and bytes that are no SubscribeResponse are kInternal
  // "malformed SubscribeResponse".
  virtual base::Error OnEncodedResponse(const EncodedSubscribeResponse& response);
  // Each response parsed, when OnEncodedResponse is not overridden.
  virtual void OnResponse(const SubscribeResponse& response);
  virtual void OnEnd(base::Error err) = 0;
};

// The gNMI service client over one channel, which it owns: the channel lives
// as long as the client. Every RPC carries the caller's Context (metadata,
// deadline, cancellation); errors are ErrorFromStatus of the RPC's status.
class Client {
 public:
  explicit Client(std::shared_ptr<grpc::Channel> channel);
  virtual ~Client() = default;

  virtual base::Result<CapabilityResponse> Capabilities(const base::Context& ctx, const CapabilityRequest& request);
  virtual base::Result<GetResponse> Get(const base::Context& ctx, const GetRequest& request);
  // The same Get, its answer left encoded (see encodedGetResponse.h).
  virtual base::Result<EncodedGetResponse> GetEncoded(const base::Context& ctx, const GetRequest& request);
  virtual base::Result<SetResponse> Set(const base::Context& ctx, const SetRequest& request);
  // The same Set, its answer left encoded (see encodedSetResponse.h).
  virtual base::Result<EncodedSetResponse> SetEncoded(const base::Context& ctx, const SetRequest& request);
  // Opens the stream; the Context's cancellation ends it.
  virtual base::Result<std::unique_ptr<SubscribeStream>> Subscribe(const base::Context& ctx);
  // Opens a stream that holds no thread of its own: driver's thread sends
  // request (then, with closeWrites, half-closes) and tells handler what
  // comes; the Context's deadline and cancellation end it. The stream holds
  // handler until OnEnd has returned, and needs this client no longer than
  // the call; one that cannot start calls OnEnd before returning.
  virtual void SubscribeAsync(const base::Context& ctx, const SubscribeRequest& request, bool closeWrites,
                              std::shared_ptr<SubscribeHandler> handler, StreamDriver& driver);

  const std::shared_ptr<grpc::Channel>& channel() const { return channel_; }

 private:
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<gNMI::Stub> stub_;
  // Calls whose answer stays in its wire form.
  grpc::TemplatedGenericStub<GetRequest, grpc::ByteBuffer> getStub_;
  grpc::TemplatedGenericStub<SetRequest, grpc::ByteBuffer> setStub_;
};

}  // namespace gnmi
