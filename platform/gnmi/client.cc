#include "platform/gnmi/client.h"

#include "platform/gnmi/internal/status.h"

namespace gnmi {

namespace {

// A context that is over before the call starts fails the way the call would.
base::Error contextError(const base::Context& ctx) {
  base::Error err = ctx.Err();
  if (!err) return {};
  auto code = err.code() == base::Code::kDeadlineExceeded ? grpc::StatusCode::DEADLINE_EXCEEDED
                                                           : grpc::StatusCode::CANCELLED;
  return ErrorFromStatus(grpc::Status(code, err.message()));
}

// A unary call: the context's cancellation cancels it while it runs.
template <typename Response, typename Call>
base::Result<Response> unary(const base::Context& ctx, Call call) {
  grpc::ClientContext callContext;
  if (base::Error err = ApplyContext(ctx, &callContext); err) return err;
  if (base::Error err = contextError(ctx); err) return err;
  base::CancelRegistration cancel = ctx.OnCancel([&callContext] { callContext.TryCancel(); });
  Response response;
  grpc::Status status = call(&callContext, &response);
  if (!status.ok()) return ErrorFromStatus(status);
  return response;
}

// A unary call whose answer stays in its wire form, driven on this thread
// through a queue of its own: the callback form would start the channel's
// callback threads for this one call.
template <typename Request>
base::Result<grpc::ByteBuffer> encodedUnary(const base::Context& ctx,
                                            grpc::TemplatedGenericStub<Request, grpc::ByteBuffer>& stub,
                                            const std::string& method, const Request& request) {
  return unary<grpc::ByteBuffer>(ctx, [&](grpc::ClientContext* call, grpc::ByteBuffer* response) {
    grpc::CompletionQueue queue;
    auto reader = stub.PrepareUnaryCall(call, method, request, &queue);
    reader->StartCall();
    grpc::Status status;
    reader->Finish(response, &status, nullptr);
    void* tag;
    bool ok;
    queue.Next(&tag, &ok);
    queue.Shutdown();
    while (queue.Next(&tag, &ok)) {
    }
    return status;
  });
}

// The generated stub's Subscribe call, its responses taken as bytes: each
// reader decides how to read them, and bytes that are no response fail the
// stream.
const grpc::internal::RpcMethod& subscribeMethod() {
  static const grpc::internal::RpcMethod method("/gnmi.gNMI/Subscribe", grpc::internal::RpcMethod::BIDI_STREAMING);
  return method;
}

class GrpcSubscribeStream final : public SubscribeStream {
 public:
  // context already holds ctx's metadata and deadline (ApplyContext).
  GrpcSubscribeStream(grpc::ChannelInterface* channel, const base::Context& ctx,
                      std::unique_ptr<grpc::ClientContext> context)
      : context_(std::move(context)) {
    stream_.reset(grpc::internal::ClientReaderWriterFactory<SubscribeRequest, grpc::ByteBuffer>::Create(
        channel, subscribeMethod(), context_.get()));
    cancel_ = ctx.OnCancel([this] { context_->TryCancel(); });
  }

  ~GrpcSubscribeStream() override {
    cancel_ = {};
    if (!finished_) {
      context_->TryCancel();
      stream_->Finish().IgnoreError();
    }
  }

  base::Error Write(const SubscribeRequest& request) override {
    if (stream_->Write(request)) return {};
    // A failed write means the stream is over; its status says why.
    return finish();
  }

  void CloseWrites() override { (void)stream_->WritesDone(); }

  base::Result<std::shared_ptr<SubscribeResponse>> Read() override {
    auto encoded = ReadEncoded();
    if (!encoded.ok()) return encoded.error();
    if (*encoded == nullptr) return std::shared_ptr<SubscribeResponse>();
    auto response = std::make_shared<SubscribeResponse>();
    if (!(*encoded)->ParseInto(*response)) return base::InternalError("malformed SubscribeResponse");
    return response;
  }

  base::Result<std::shared_ptr<const EncodedSubscribeResponse>> ReadEncoded() override {
    grpc::ByteBuffer bytes;
    if (stream_->Read(&bytes)) return std::make_shared<const EncodedSubscribeResponse>(std::move(bytes));
    base::Error err = finish();
    if (err) return err;
    return std::shared_ptr<const EncodedSubscribeResponse>();
  }

  void Cancel() override { context_->TryCancel(); }

 private:
  base::Error finish() {
    if (!finished_) {
      finished_ = true;
      status_ = stream_->Finish();
    }
    return ErrorFromStatus(status_);
  }

  std::unique_ptr<grpc::ClientContext> context_;
  std::unique_ptr<grpc::ClientReaderWriter<SubscribeRequest, grpc::ByteBuffer>> stream_;
  base::CancelRegistration cancel_;
  bool finished_ = false;
  grpc::Status status_;
};

// A stream run by a StreamDriver: every step comes back on the driver's
// thread, so nothing here is shared but the cancellation. One read and one
// write at most are outstanding; it deletes itself once Finish and every
// other step have come back.
class AsyncSubscribe {
 public:
  // context already holds ctx's metadata and deadline (ApplyContext).
  AsyncSubscribe(grpc::ChannelInterface* channel, const base::Context& ctx,
                 std::shared_ptr<grpc::ClientContext> context, const SubscribeRequest& request, bool closeWrites,
                 std::shared_ptr<SubscribeHandler> handler, StreamDriver& driver)
      : context_(std::move(context)), request_(request), closeWrites_(closeWrites), handler_(std::move(handler)) {
    call_.reset(grpc::internal::ClientAsyncReaderWriterFactory<SubscribeRequest, grpc::ByteBuffer>::Create(
        channel, &driver.queue(), subscribeMethod(), context_.get(), false, nullptr));
    // Before the start: from then on only the driver's thread touches this.
    // The registration may outlast this object by a moment: it holds the context, not the stream.
    cancel_ = ctx.OnCancel([context = context_] { context->TryCancel(); });
    ++outstanding_;
    call_->StartCall(&started_);
  }

 private:
  // One kind of step's tag: its completion calls back into the stream.
  class Tag final : public StreamDriver::Step {
   public:
    Tag(AsyncSubscribe& stream, void (AsyncSubscribe::*done)(bool ok)) : stream_(stream), done_(done) {}
    void Done(bool ok) override {
      --stream_.outstanding_;
      (stream_.*done_)(ok);
      stream_.deleteWhenDone();
    }

   private:
    AsyncSubscribe& stream_;
    void (AsyncSubscribe::*done_)(bool ok);
  };

  void started(bool ok) {
    if (!ok) return finish();
    outstanding_ += 2;
    call_->Write(request_, &written_);
    call_->Read(&bytes_, &read_);
  }
  void written(bool ok) {
    if (!ok || !closeWrites_) return;  // a failed write shows in the reads
    ++outstanding_;
    call_->WritesDone(&closed_);
  }
  void closed(bool) {}
  void read(bool ok) {
    if (!ok) return finish();
    if (base::Error err = handler_->OnEncodedResponse(EncodedSubscribeResponse(std::move(bytes_))); err) {
      // The device may go on as if all were well: the stream ends here, failed.
      failure_ = std::move(err);
      context_->TryCancel();
      return finish();
    }
    bytes_.Clear();
    ++outstanding_;
    call_->Read(&bytes_, &read_);
  }
  void finish() {
    ++outstanding_;
    call_->Finish(&status_, &finished_);
  }
  void ended(bool) {
    cancel_ = {};
    ended_ = true;
    handler_->OnEnd(failure_ ? std::move(failure_) : ErrorFromStatus(status_));
  }
  void deleteWhenDone() {
    if (ended_ && outstanding_ == 0) delete this;
  }

  const std::shared_ptr<grpc::ClientContext> context_;
  const SubscribeRequest request_;
  const bool closeWrites_;
  const std::shared_ptr<SubscribeHandler> handler_;
  std::unique_ptr<grpc::ClientAsyncReaderWriter<SubscribeRequest, grpc::ByteBuffer>> call_;
  grpc::ByteBuffer bytes_;
  base::Error failure_;  // the handler's, which ended the stream
  grpc::Status status_;
  base::CancelRegistration cancel_;
  int outstanding_ = 0;
  bool ended_ = false;
  Tag started_{*this, &AsyncSubscribe::started}, written_{*this, &AsyncSubscribe::written},
      closed_{*this, &AsyncSubscribe::closed}, read_{*this, &AsyncSubscribe::read},
      finished_{*this, &AsyncSubscribe::ended};
};

}  // namespace

base::Error SubscribeHandler::OnEncodedResponse(const EncodedSubscribeResponse& response) {
  SubscribeResponse parsed;
  if (!response.ParseInto(parsed)) return base::InternalError("malformed SubscribeResponse");
  OnResponse(parsed);
  return {};
}

void SubscribeHandler::OnResponse(const SubscribeResponse&) {}

Client::Client(std::shared_ptr<grpc::Channel> channel)
    : channel_(std::move(channel)), stub_(gNMI::NewStub(channel_)), getStub_(channel_), setStub_(channel_) {}

base::Result<std::shared_ptr<const EncodedSubscribeResponse>> SubscribeStream::ReadEncoded() {
  auto response = Read();
  if (!response.ok()) return response.error();
  if (*response == nullptr) return std::shared_ptr<const EncodedSubscribeResponse>();
  return std::make_shared<const EncodedSubscribeResponse>(**response);
}

base::Result<CapabilityResponse> Client::Capabilities(const base::Context& ctx, const CapabilityRequest& request) {
  return unary<CapabilityResponse>(ctx, [&](grpc::ClientContext* call, CapabilityResponse* response) {
    return stub_->Capabilities(call, request, response);
  });
}

base::Result<GetResponse> Client::Get(const base::Context& ctx, const GetRequest& request) {
  return unary<GetResponse>(
      ctx, [&](grpc::ClientContext* call, GetResponse* response) { return stub_->Get(call, request, response); });
}

base::Result<SetResponse> Client::Set(const base::Context& ctx, const SetRequest& request) {
  return unary<SetResponse>(
      ctx, [&](grpc::ClientContext* call, SetResponse* response) { return stub_->Set(call, request, response); });
}

base::Result<EncodedGetResponse> Client::GetEncoded(const base::Context& ctx, const GetRequest& request) {
  auto bytes = encodedUnary(ctx, getStub_, "/gnmi.gNMI/Get", request);
  if (!bytes.ok()) return bytes.error();
  return EncodedGetResponse(*bytes);
}

base::Result<EncodedSetResponse> Client::SetEncoded(const base::Context& ctx, const SetRequest& request) {
  auto bytes = encodedUnary(ctx, setStub_, "/gnmi.gNMI/Set", request);
  if (!bytes.ok()) return bytes.error();
  return EncodedSetResponse(*bytes);
}

base::Result<std::unique_ptr<SubscribeStream>> Client::Subscribe(const base::Context& ctx) {
  auto context = std::make_unique<grpc::ClientContext>();
  if (base::Error err = ApplyContext(ctx, context.get()); err) return err;
  if (base::Error err = contextError(ctx); err) return err;
  return std::unique_ptr<SubscribeStream>(std::make_unique<GrpcSubscribeStream>(channel_.get(), ctx, std::move(context)));
}

void Client::SubscribeAsync(const base::Context& ctx, const SubscribeRequest& request, bool closeWrites,
                            std::shared_ptr<SubscribeHandler> handler, StreamDriver& driver) {
  auto context = std::make_shared<grpc::ClientContext>();
  base::Error err = ApplyContext(ctx, context.get());
  if (!err) err = contextError(ctx);
  if (err) {
    handler->OnEnd(std::move(err));
    return;
  }
  const std::unique_lock<std::mutex> starting = driver.Starting();
  new AsyncSubscribe(channel_.get(), ctx, std::move(context), request, closeWrites, std::move(handler), driver);
}

}  // namespace gnmi
