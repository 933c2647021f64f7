#pragma once

#include <memory>
#include <string>

#include "nucleus/contracts.h"

namespace nucleus {

// AristaOC is the southbound interface of Arista devices that speak
// OpenConfig: the interfaces model. Made with both fields unset, it is
// complete; no operation sets or reads them.
class AristaOC final : public SouthboundInterface {
 public:
  std::string SbiIdentifier() const override;
  // A fresh ModelSchema from the interfaces model on every call (a new tree
  // and a new empty Device). When the model cannot build it, a fatal record
  // of the auxiliary logger ends the process with status 255.
  std::shared_ptr<yang::ModelSchema> Schema() override;
  // A function that stores a TypedValue into an interfaces-model Device tree
  // through the data-tree library, returning the library's error object
  // unchanged. It holds no state of this object and outlives it.
  SetNodeFunc SetNode() override;

 private:
  [[maybe_unused]] std::shared_ptr<Transport> transport_;
  [[maybe_unused]] std::shared_ptr<yang::ModelSchema> schema_;
};

}  // namespace nucleus
