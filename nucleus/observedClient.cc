/*
 * Wraps a gNMI client so that an observer sees the messages passing through it, while results go
 * back to the caller as the inner client gave them. Unary calls show the request, make the inner
 * call, and show the response if the call succeeded. Subscriptions outlive the call that starts
 * them, so a stream is wrapped in ObservedStream and a handler in ObservedHandler, which show what
 * follows. Encoded answers are parsed into a temporary message for the observer; the caller still
 * gets the encoded form.
 */
#include "nucleus/observedClient.h"

namespace nucleus {

namespace {

// A unary call between its request and its response.
template <typename Response, typename Request, typename Call>
base::Result<Response> observed(const MessageObserver& observer, const Request& request, Call call) {
  // Shown before the call, so a request whose call then fails has still been seen.
  observer(MessageDirection::kSent, request);
  base::Result<Response> response = call(request);
  if (response.ok()) observer(MessageDirection::kReceived, *response);
  return response;
}

// An answer kept encoded, shown to the observer when it parses.
template <typename Response, typename Encoded>
void showParsed(const Encoded& encoded, const MessageObserver& observer) {
  // Lives only until this function returns, so an observer that wants to keep the message has to
  // copy it.
  Response parsed;
  if (encoded.ParseInto(parsed)) observer(MessageDirection::kReceived, parsed);
}

// Owns the inner stream and a copy of the observer. No lock guards the observer, so a Write and a
// Read on two threads can be inside it at once.
class ObservedStream final : public gnmi::SubscribeStream {
 public:
  ObservedStream(std::unique_ptr<gnmi::SubscribeStream> inner, MessageObserver observer)
      : inner_(std::move(inner)), observer_(std::move(observer)) {}

  base::Error Write(const gnmi::SubscribeRequest& request) override {
    observer_(MessageDirection::kSent, request);
    return inner_->Write(request);
  }

  void CloseWrites() override { inner_->CloseWrites(); }

  base::Result<std::shared_ptr<gnmi::SubscribeResponse>> Read() override {
    auto response = inner_->Read();
    // An ok result can still hold a null pointer, which goes to the caller without being shown.
    // The first star reaches the shared_ptr, the second the message, so both tests must come
    // first.
    if (response.ok() && *response != nullptr) observer_(MessageDirection::kReceived, **response);
    return response;
  }

  // Parsed for the observer alone, as an encoded Get answer is.
  base::Result<std::shared_ptr<const gnmi::EncodedSubscribeResponse>> ReadEncoded() override {
    auto response = inner_->ReadEncoded();
    if (response.ok() && *response != nullptr) showParsed<gnmi::SubscribeResponse>(**response, observer_);
    return response;
  }

  void Cancel() override { inner_->Cancel(); }

 private:
  std::unique_ptr<gnmi::SubscribeStream> inner_;
  const MessageObserver observer_;
};

class ObservedHandler final : public gnmi::SubscribeHandler {
 public:
  ObservedHandler(std::shared_ptr<gnmi::SubscribeHandler> inner, MessageObserver observer)
      : inner_(std::move(inner)), observer_(std::move(observer)) {}

  // Parsed for the observer alone; the inner handler reads it as it reads any.
  base::Error OnEncodedResponse(const gnmi::EncodedSubscribeResponse& response) override {
    // The observer runs to its end before the inner handler gets the response, so a slow observer
    // delays the handler.
    showParsed<gnmi::SubscribeResponse>(response, observer_);
    return inner_->OnEncodedResponse(response);
  }
  void OnEnd(base::Error err) override { inner_->OnEnd(std::move(err)); }

 private:
  const std::shared_ptr<gnmi::SubscribeHandler> inner_;
  const MessageObserver observer_;
};

}  // namespace

// The base's own stubs on the same channel stay unused: every call goes to inner.
ObservedClient::ObservedClient(std::unique_ptr<gnmi::Client> inner, MessageObserver observer)
    : gnmi::Client(inner->channel()), inner_(std::move(inner)), observer_(std::move(observer)) {}

base::Result<gnmi::CapabilityResponse> ObservedClient::Capabilities(const base::Context& ctx,
                                                                    const gnmi::CapabilityRequest& request) {
  // The lambda captures by reference, which holds because observed calls it before returning and
  // does not keep it.
  return observed<gnmi::CapabilityResponse>(observer_, request, [&](const auto& r) {
    return inner_->Capabilities(ctx, r);
  });
}

base::Result<gnmi::GetResponse> ObservedClient::Get(const base::Context& ctx, const gnmi::GetRequest& request) {
  return observed<gnmi::GetResponse>(observer_, request, [&](const auto& r) { return inner_->Get(ctx, r); });
}

base::Result<gnmi::EncodedGetResponse> ObservedClient::GetEncoded(const base::Context& ctx,
                                                                  const gnmi::GetRequest& request) {
  // These steps are written out because observed would hand the response itself to the observer,
  // and an encoded one has to go through showParsed first.
  observer_(MessageDirection::kSent, request);
  base::Result<gnmi::EncodedGetResponse> response = inner_->GetEncoded(ctx, request);
  if (response.ok()) showParsed<gnmi::GetResponse>(*response, observer_);
  return response;
}

base::Result<gnmi::EncodedSetResponse> ObservedClient::SetEncoded(const base::Context& ctx,
                                                                  const gnmi::SetRequest& request) {
  observer_(MessageDirection::kSent, request);
  base::Result<gnmi::EncodedSetResponse> response = inner_->SetEncoded(ctx, request);
  // An answer that does not parse changes nothing here: the result stays ok and is returned still
  // encoded.
  if (response.ok()) showParsed<gnmi::SetResponse>(*response, observer_);
  return response;
}

base::Result<gnmi::SetResponse> ObservedClient::Set(const base::Context& ctx, const gnmi::SetRequest& request) {
  return observed<gnmi::SetResponse>(observer_, request, [&](const auto& r) { return inner_->Set(ctx, r); });
}

base::Result<std::unique_ptr<gnmi::SubscribeStream>> ObservedClient::Subscribe(const base::Context& ctx) {
  auto stream = inner_->Subscribe(ctx);
  if (!stream.ok()) return stream.error();
  // The stream gets its own copy of the observer and keeps no reference to this client.
  return std::unique_ptr<gnmi::SubscribeStream>(std::make_unique<ObservedStream>(std::move(*stream), observer_));
}

void ObservedClient::SubscribeAsync(const base::Context& ctx, const gnmi::SubscribeRequest& request, bool closeWrites,
                                    std::shared_ptr<gnmi::SubscribeHandler> handler, gnmi::StreamDriver& driver) {
  // This request goes out as an argument and not through a stream's Write, so it has to be shown
  // here.
  observer_(MessageDirection::kSent, request);
  inner_->SubscribeAsync(ctx, request, closeWrites, std::make_shared<ObservedHandler>(std::move(handler), observer_),
                         driver);
}

}  // namespace nucleus
