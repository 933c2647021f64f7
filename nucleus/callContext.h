#pragma once

#include <memory>

#include "gnmiclient/client.h"
#include "gnmiclient/config.h"
#include "nucleus/observedClient.h"
#include "platform/base/context.h"
#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace nucleus {

// What the gNMI transport reads from a call context, each under its one key
// ("config", "set", "opts", "observer"): writers and readers go through these functions,
// so a key is spelled in one place and its value has one type.

base::Context WithConfig(const base::Context& ctx, std::shared_ptr<gnmi::Config> config);
base::Context WithSetRequest(const base::Context& ctx, std::shared_ptr<gnmi::SetRequest> request);
base::Context WithSubscribeOptions(const base::Context& ctx, std::shared_ptr<gnmi::SubscribeOptions> options);
// Every call made with the context shows its messages to observer (see ObservedClient).
base::Context WithMessageObserver(const base::Context& ctx, MessageObserver observer);

// The entry, or InvalidArgument "call context has no "KEY" entry" /
// "call context entry "KEY" is not a TYPE".
base::Result<std::shared_ptr<gnmi::Config>> ConfigOf(const base::Context& ctx);
base::Result<std::shared_ptr<gnmi::SubscribeOptions>> SubscribeOptionsOf(const base::Context& ctx);

// The "set" entry; null when the context holds none (a Set with nothing to
// send), an error when it holds something else.
base::Result<std::shared_ptr<gnmi::SetRequest>> SetRequestOf(const base::Context& ctx);

// The "observer" entry; null when the context holds none (calls shown to nobody).
base::Result<std::shared_ptr<MessageObserver>> MessageObserverOf(const base::Context& ctx);

}  // namespace nucleus
