#pragma once

#include <unistd.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nucleus/contracts.h"
#include "gnmiclient/operation.h"
#include "platform/gnmi/encodedGetResponse.h"
#include "platform/gnmi/gnmi.pb.h"

namespace nucleus {

// How the printing task of a subscription shows one response. An error it
// reports ends the process with a fatal record (status 1).
using ResponsePrinter = std::function<base::Error(const gnmi::SubscribeResponse& response)>;
// The same for a printer that reads each response in its wire form.
using EncodedResponsePrinter = std::function<base::Error(const gnmi::EncodedSubscribeResponse& response)>;

// Told of each update ProcessResponse could not store (its full path and the
// error), after which decoding goes on with the next update.
using UpdateErrorFunc = std::function<void(const gnmi::Path& path, const base::Error& err)>;

// Where a poll subscription writes its prompt and reads the line that
// answers it (see gnmi::SubscribeErr).
struct PollPrompt {
  int out = STDOUT_FILENO;
  int in = STDIN_FILENO;
};

// Gnmi reaches a device over gNMI. It holds no connection and no settings:
// every operation reads the toolkit Config, and the message observer if
// there is one, from the call context (nucleus/callContext.h), dials afresh
// and keeps nothing. Errors of
// dialling, RPCs and set-node come back unchanged.
class Gnmi final : public Transport {
 public:
  // printer: how subscription responses are shown; none: gnmi::LogSubscribeResponse.
  explicit Gnmi(SetNodeFunc setNode, std::shared_ptr<gnmi::ResponseQueue> respChan = nullptr,
                ResponsePrinter printer = nullptr, PollPrompt prompt = {})
      : SetNode(std::move(setNode)), RespChan(std::move(respChan)), Printer(std::move(printer)), Prompt(prompt) {}
  // A subscribing transport whose printer takes the responses as they came:
  // a response is parsed only where the printer asks for it.
  Gnmi(std::shared_ptr<gnmi::ResponseQueue> respChan, EncodedResponsePrinter printer, PollPrompt prompt = {})
      : RespChan(std::move(respChan)), EncodedPrinter(std::move(printer)), Prompt(prompt) {}

  const SetNodeFunc SetNode;
  // Made by whoever wants to subscribe; one subscription closes it.
  const std::shared_ptr<gnmi::ResponseQueue> RespChan;
  const ResponsePrinter Printer;
  const EncodedResponsePrinter EncodedPrinter;
  const PollPrompt Prompt;

  // The CapabilityResponse (a std::shared_ptr<gnmi::CapabilityResponse>).
  base::Result<std::any> Capabilities(const base::Context& ctx);
  base::Error Close();
  // No exchange with the device: no value, no error.
  base::Result<std::any> Get(const base::Context& ctx, const std::vector<std::string>& params) override;
  std::any GetConfig();
  // Decodes a GetResponse (a std::shared_ptr<gnmi::EncodedGetResponse> as
  // GetWithRequest gives it, or a std::shared_ptr<gnmi::GetResponse>) into the
  // tree below root, every update against the schema tree's "Device" node with
  // the options CreateMissingNodes then TolerateJsonDeviations. An update's
  // path is the notification prefix's elements followed by its own. Stops at
  // the first failing update; what was stored before it stays.
  base::Error ProcessResponse(const std::any& response, const std::any& root,
                              const std::shared_ptr<yang::ModelSchema>& schema) override;
  // The same decoding, except that each failing update goes to onUpdateError
  // and the rest are still tried; the error is then only that of an answer
  // that cannot be read (or of the arguments).
  base::Error ProcessResponse(const std::any& response, const std::any& root,
                              const std::shared_ptr<yang::ModelSchema>& schema, const UpdateErrorFunc& onUpdateError);
  // Without a SetRequest in the call context (WithSetRequest): no value, no
  // error, no exchange with the device. With one: sends it as it is; the
  // value is the SetResponse (a std::shared_ptr<gnmi::SetResponse>). Nothing
  // checks the request against a model here: see ValidateSetRequest. params
  // are ignored.
  base::Result<std::any> Set(const base::Context& ctx, const std::vector<std::string>& params) override;
  base::Error SetConfig(const std::any& config);
  // Runs one subscription with the context's SubscribeOptions
  // (WithSubscribeOptions): a printing task shows every response with
  // EncodedPrinter, or parsed with Printer, until the stream ends; an error
  // the printer reports, or a response Printer cannot have because it does
  // not parse ("malformed SubscribeResponse"), ends the process with status
  // 1. params are ignored.
  base::Error Subscribe(const base::Context& ctx, const std::vector<std::string>& params) override;
  std::string Type() const override;

 private:
  base::Error subscribe(const base::Context& ctx);
};

// A gNMI Get with a prepared request, on a connection of its own. The value
// is a std::shared_ptr<gnmi::EncodedGetResponse>: the answer as it came, so
// that an answer of millions of updates costs its size on the wire and not
// twenty times that as parsed messages.
base::Result<std::any> GetWithRequest(const base::Context& ctx, const std::shared_ptr<gnmi::GetRequest>& req);

// A gNMI Set of a prepared request, as Gnmi::Set sends it; the value is a
// std::shared_ptr<gnmi::EncodedSetResponse>, the answer as it came.
base::Result<std::any> SetWithRequest(const base::Context& ctx, const std::shared_ptr<gnmi::SetRequest>& req);

}  // namespace nucleus
