#include "nucleus/gnmi_transport.h"

#include <algorithm>
#include <thread>

#include "gnmiclient/client.h"
#include "nucleus/callContext.h"
#include "nucleus/observedClient.h"
#include "platform/log/console.h"

namespace nucleus {

namespace {

constexpr yang::SetNodeOption kSetNodeOptions[] = {yang::SetNodeOption::CreateMissingNodes,
                                                   yang::SetNodeOption::TolerateJsonDeviations};

// A client of the context's Config, shown to its observer when it has one.
base::Result<std::unique_ptr<gnmi::Client>> dial(const base::Context& ctx) {
  auto config = ConfigOf(ctx);
  if (!config.ok()) return config.error();
  auto observer = MessageObserverOf(ctx);
  if (!observer.ok()) return observer.error();
  auto client = gnmi::Dial(**config);
  if (!client.ok() || *observer == nullptr) return client;
  return std::unique_ptr<gnmi::Client>(std::make_unique<ObservedClient>(std::move(*client), **observer));
}

// Puts the prefix's elements in front of the update's own, so that the
// update's path is its full path. The update's elements only change places, so
// their key maps are not copied. The prefix's origin and target name no node,
// so they play no part.
void prependPrefix(const gnmi::Notification& notification, gnmi::Update& update) {
  auto& elems = *update.mutable_path()->mutable_elem();
  const int ownSize = elems.size();
  for (const auto& elem : notification.prefix().elem()) *elems.Add() = elem;
  std::rotate(elems.pointer_begin(), elems.pointer_begin() + ownSize, elems.pointer_end());
}

// One response to the printer that takes it as it came, else parsed.
base::Error printResponse(const gnmi::EncodedSubscribeResponse& response, const Gnmi& transport) {
  if (transport.EncodedPrinter) return transport.EncodedPrinter(response);
  gnmi::SubscribeResponse parsed;
  if (!response.ParseInto(parsed)) return base::InternalError("malformed SubscribeResponse");
  return transport.Printer ? transport.Printer(parsed) : gnmi::LogSubscribeResponse(parsed);
}

// Takes responses until the queue is closed and prints each; an error of
// printing ends the process.
void printResponses(gnmi::ResponseQueue& queue, const Gnmi& transport) {
  while (std::optional<std::shared_ptr<const gnmi::EncodedSubscribeResponse>> response = queue.Take()) {
    if (*response == nullptr) continue;
    if (base::Error err = printResponse(**response, transport)) logging::Console().Fatal(err.message());
  }
}

// A unary call of a prepared request on a connection of its own, its
// answer kept as it came: the value is a std::shared_ptr of the encoded form.
template <typename Request, typename Encoded>
base::Result<std::any> encodedCall(const base::Context& ctx, const std::shared_ptr<Request>& req, const char* name,
                                   base::Result<Encoded> (gnmi::Client::*call)(const base::Context&, const Request&)) {
  if (req == nullptr) return base::InvalidArgumentError(std::string(name) + ": no request");
  auto client = dial(ctx);
  if (!client.ok()) return client.error();
  auto response = ((**client).*call)(ctx, *req);
  if (!response.ok()) return response.error();
  return std::any(std::make_shared<Encoded>(std::move(*response)));
}

}  // namespace

base::Result<std::any> GetWithRequest(const base::Context& ctx, const std::shared_ptr<gnmi::GetRequest>& req) {
  return encodedCall(ctx, req, "get", &gnmi::Client::GetEncoded);
}

base::Result<std::any> SetWithRequest(const base::Context& ctx, const std::shared_ptr<gnmi::SetRequest>& req) {
  return encodedCall(ctx, req, "set", &gnmi::Client::SetEncoded);
}

base::Result<std::any> Gnmi::Capabilities(const base::Context& ctx) {
  auto client = dial(ctx);
  if (!client.ok()) return client.error();
  auto response = (*client)->Capabilities(ctx, gnmi::CapabilityRequest());
  if (!response.ok()) return response.error();
  return std::any(std::make_shared<gnmi::CapabilityResponse>(std::move(*response)));
}

base::Error Gnmi::Close() { return {}; }

base::Result<std::any> Gnmi::Get(const base::Context&, const std::vector<std::string>&) { return std::any(); }

std::any Gnmi::GetConfig() { return {}; }

base::Error Gnmi::ProcessResponse(const std::any& response, const std::any& root,
                                  const std::shared_ptr<yang::ModelSchema>& schema) {
  return ProcessResponse(response, root, schema, nullptr);
}

base::Error Gnmi::ProcessResponse(const std::any& response, const std::any& root,
                                  const std::shared_ptr<yang::ModelSchema>& schema,
                                  const UpdateErrorFunc& onUpdateError) {
  const auto* encoded = std::any_cast<std::shared_ptr<gnmi::EncodedGetResponse>>(&response);
  const auto* parsed = std::any_cast<std::shared_ptr<gnmi::GetResponse>>(&response);
  if ((encoded == nullptr || *encoded == nullptr) && (parsed == nullptr || *parsed == nullptr)) {
    return base::InvalidArgumentError("process response: the response is not a gNMI GetResponse");
  }
  if (schema == nullptr || schema->SchemaTree == nullptr) {
    return base::InvalidArgumentError("process response: no schema tree");
  }
  const yang::SchemaNode* rootNode = nullptr;
  auto store = [&](const gnmi::Path& path, const gnmi::TypedValue* value) -> base::Error {
    if (rootNode == nullptr) {
      rootNode = schema->SchemaTree->Find("Device");
      if (rootNode == nullptr) {
        return base::InvalidArgumentError("process response: the schema tree has no \"Device\" node");
      }
    }
    base::Error err = SetNode(*rootNode, root, path, std::any(value), kSetNodeOptions);
    if (!err || !onUpdateError) return err;
    onUpdateError(path, err);
    return base::Error();
  };
  if (encoded != nullptr && *encoded != nullptr) {
    // One path and value, refilled from each update's views, serve the whole answer.
    gnmi::Path path;
    gnmi::TypedValue value;
    return (*encoded)->ForEachUpdate([&](const gnmi::NotificationView& notification, const gnmi::UpdateView& update) {
      gnmi::AssignPath(notification.prefix, update.path, path);
      if (update.val.present) gnmi::AssignValue(update.val, value);
      return store(path, update.val.present ? &value : nullptr);
    });
  }
  // A parsed answer may be shared, so an update under a prefix is completed in a copy.
  gnmi::Update scratch;
  for (const gnmi::Notification& notification : (*parsed)->notification()) {
    for (const gnmi::Update& update : notification.update()) {
      const gnmi::Update* own = &update;
      if (notification.prefix().elem_size() != 0) {
        scratch = update;
        prependPrefix(notification, scratch);
        own = &scratch;
      }
      if (base::Error err = store(own->path(), own->has_val() ? &own->val() : nullptr)) return err;
    }
  }
  return {};
}

base::Result<std::any> Gnmi::Set(const base::Context& ctx, const std::vector<std::string>&) {
  auto request = SetRequestOf(ctx);
  if (!request.ok()) return request.error();
  if (*request == nullptr) return std::any();
  auto client = dial(ctx);
  if (!client.ok()) return client.error();
  auto response = (*client)->Set(ctx, **request);
  if (!response.ok()) return response.error();
  return std::any(std::make_shared<gnmi::SetResponse>(std::move(*response)));
}

base::Error Gnmi::SetConfig(const std::any&) { return {}; }

base::Error Gnmi::Subscribe(const base::Context& ctx, const std::vector<std::string>&) { return subscribe(ctx); }

std::string Gnmi::Type() const { return "gnmi"; }

base::Error Gnmi::subscribe(const base::Context& ctx) {
  if (RespChan == nullptr) {
    return base::FailedPreconditionError("subscribe: the transport has no response queue");
  }
  if (RespChan->Closed()) {
    return base::FailedPreconditionError("subscribe: the response queue was closed by an earlier subscription");
  }
  auto client = dial(ctx);
  if (!client.ok()) return client.error();
  auto options = SubscribeOptionsOf(ctx);
  if (!options.ok()) return options.error();

  std::thread printer(printResponses, std::ref(*RespChan), std::cref(*this));
  base::Error err = gnmi::SubscribeErr(ctx, **client, **options, *RespChan, Prompt.out, Prompt.in);
  // SubscribeErr closed the queue, so the printer drains it and ends.
  printer.join();
  return err;
}

}  // namespace nucleus
