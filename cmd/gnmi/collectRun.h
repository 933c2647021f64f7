#pragma once

#include <string>
#include <vector>

#include "cmd/gnmi/inventory.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "gnmiclient/client.h"
#include "telemetry/collector.h"

namespace probe {

// What one `gnmi collect` run collects, checked: the targets, each with its
// subscriptions, and where the updates, the leases and the figures go.
struct CollectorRun {
  const std::vector<Target>& targets;
  const std::vector<std::vector<const gnmi::SubscribeOptions*>>& subscriptions;
  const TelemetrySettings& telemetry;
  const std::string& listen;  // --listen HOST:PORT; empty: none
  const telemetry::Collector::Options& leases;
};

// In the telemetry module: collects whichever of the targets the leases give
// it until SIGINT or SIGTERM; the exit status.
int RunCollector(const CollectorRun& run);

}  // namespace probe
