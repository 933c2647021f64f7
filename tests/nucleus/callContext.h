#pragma once

#include <memory>
#include <string>

#include "gnmiclient/client.h"
#include "nucleus/callContext.h"
#include "platform/base/context.h"

namespace nucleus {

// A call context whose "config" entry dials address.
inline base::Context contextFor(const std::string& address) {
  auto config = std::make_shared<gnmi::Config>();
  config->Addr = address;
  return WithConfig(base::Context::Background(), config);
}

}  // namespace nucleus
