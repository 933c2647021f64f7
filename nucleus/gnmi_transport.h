#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "nucleus/contracts.h"
#include "gnmiclient/operation.h"
#include "platform/gnmi/encodedGetResponse.h"
#include "platform/gnmi/gnmi.pb.h"

namespace nucleus {

// Gnmi reaches a device over gNMI. It holds no connection and no settings:
// every operation reads the toolkit Config from the call context's "config"
// entry (a std::shared_ptr<gnmi::Config>), dials afresh and keeps nothing.
// Errors of dialling, RPCs and set-node come back unchanged.
class Gnmi final : public Transport {
 public:
  explicit Gnmi(SetNodeFunc setNode, std::shared_ptr<gnmi::ResponseQueue> respChan = nullptr)
      : SetNode(std::move(setNode)), RespChan(std::move(respChan)) {}

  const SetNodeFunc SetNode;
  // Made by whoever wants to subscribe; one subscription closes it.
  const std::shared_ptr<gnmi::ResponseQueue> RespChan;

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
  // Sends the context's "set" entry (a std::shared_ptr<gnmi::SetRequest>,
  // see gnmi::NewSetRequest) as it is; the value is the SetResponse (a
  // std::shared_ptr<gnmi::SetResponse>). Nothing checks the request against a
  // model here: see ValidateSetRequest. params are ignored.
  base::Result<std::any> Set(const base::Context& ctx, const std::vector<std::string>& params) override;
  base::Error SetConfig(const std::any& config);
  // Runs one subscription with the context's "opts" (a
  // std::shared_ptr<gnmi::SubscribeOptions>): responses are printed on
  // standard output by a printing task until the stream ends. An error
  // response ends the process with status 1. params are ignored.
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

}  // namespace nucleus
