#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "nucleus/device.h"
#include "platform/base/context.h"
#include "platform/base/result.h"
#include "platform/base/uuid.h"
#include "platform/yang/modelSchema.h"

namespace nucleus {

// The data model through which a device's answers are decoded.
class SouthboundInterface {
 public:
  virtual ~SouthboundInterface() = default;
  virtual std::string SbiIdentifier() const = 0;
  // The model's root record, schema tree and Unmarshal; never null.
  virtual std::shared_ptr<yang::ModelSchema> Schema() = 0;
  virtual SetNodeFunc SetNode() = 0;
};

// How a device is reached. A result that holds no value is an empty std::any.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual base::Result<std::any> Get(const base::Context& ctx, const std::vector<std::string>& params) = 0;
  virtual base::Error ProcessResponse(const std::any& response, const std::any& root,
                                      const std::shared_ptr<yang::ModelSchema>& schema) = 0;
  virtual base::Result<std::any> Set(const base::Context& ctx, const std::vector<std::string>& params) = 0;
  virtual base::Error Subscribe(const base::Context& ctx, const std::vector<std::string>& params) = 0;
  virtual std::string Type() const = 0;
};

// Groups the devices the controller manages with the interfaces that model them.
class PrincipalNetworkDomain {
 public:
  virtual ~PrincipalNetworkDomain() = default;
  virtual base::Error AddDevice(const Device& device) = 0;
  virtual base::Error AddSbi() = 0;
  virtual base::Error Destroy() = 0;
  virtual base::Error RemoveDevice(const base::Uuid& uuid) = 0;
  virtual base::Error RemoveSbi() = 0;
};

}  // namespace nucleus
