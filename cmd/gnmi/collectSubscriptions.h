#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/gnmi/inventory.h"
#include "gnmiclient/client.h"
#include "platform/base/result.h"

namespace probe {

// One subscription that collect keeps open on each target it applies to:
// a stream of its own, with its own mode and intervals.
struct CollectSubscription {
  std::string name;                  // its table's NAME; "" for the command line's
  gnmi::SubscribeOptions options;    // stream mode, paths, intervals
  std::vector<std::string> targets;  // the targets it is for; empty: every target
};

// A stream subscription as typed: PATHs, a stream mode ("target-defined",
// "sample", "on-change") and intervals ("" for none). label(key) begins
// each error: "--stream-mode", or the file and line of the key.
base::Result<gnmi::SubscribeOptions> StreamSubscription(
    const std::vector<std::string>& paths, const std::string& streamMode, const std::string& sampleInterval,
    const std::string& heartbeatInterval, const std::function<std::string(std::string_view key)>& label);

// The inventory's [subscriptions.NAME] tables, checked: paths (an array of
// path texts), and optionally stream-mode, sample-interval,
// heartbeat-interval and targets (an array of target names). Errors name the
// file, line and key, never a value.
base::Result<std::vector<CollectSubscription>> InventorySubscriptions(const std::vector<SubscriptionTable>& tables);

// The subscriptions of each target, in the order of targets: those naming
// it, and those naming none. A target that none is for is an error.
base::Result<std::vector<std::vector<const gnmi::SubscribeOptions*>>> SubscriptionsOfTargets(
    const std::vector<CollectSubscription>& subscriptions, const std::vector<Target>& targets);

}  // namespace probe
