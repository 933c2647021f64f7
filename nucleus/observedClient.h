#pragma once

#include <functional>
#include <memory>

#include "platform/gnmi/client.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace nucleus {

enum class MessageDirection { kSent, kReceived };

// Told of each message a call sends or receives, before it goes or as soon
// as it came. It may be called from several threads at once (a poll request
// written while a response is read).
using MessageObserver = std::function<void(MessageDirection direction, const google::protobuf::Message& message)>;

// A client that shows observer every request and every response of its
// calls, including each request and response of a Subscribe stream, and
// otherwise passes them on unchanged. An answer kept in its wire form is
// parsed for the observer alone; one that does not parse is not shown (the
// caller's own reading reports it). A failed call has no response to show.
class ObservedClient final : public gnmi::Client {
 public:
  ObservedClient(std::unique_ptr<gnmi::Client> inner, MessageObserver observer);

  base::Result<gnmi::CapabilityResponse> Capabilities(const base::Context& ctx,
                                                      const gnmi::CapabilityRequest& request) override;
  base::Result<gnmi::GetResponse> Get(const base::Context& ctx, const gnmi::GetRequest& request) override;
  base::Result<gnmi::EncodedGetResponse> GetEncoded(const base::Context& ctx,
                                                    const gnmi::GetRequest& request) override;
  base::Result<gnmi::SetResponse> Set(const base::Context& ctx, const gnmi::SetRequest& request) override;
  base::Result<gnmi::EncodedSetResponse> SetEncoded(const base::Context& ctx,
                                                    const gnmi::SetRequest& request) override;
  base::Result<std::unique_ptr<gnmi::SubscribeStream>> Subscribe(const base::Context& ctx) override;

 private:
  std::unique_ptr<gnmi::Client> inner_;
  MessageObserver observer_;
};

}  // namespace nucleus
