#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi collect --nats URL PATH...: runs until SIGINT or SIGTERM, collecting
// the targets whose leases it holds in the NATS key-value bucket it shares
// with the other collectors of the fleet (telemetry::Collector), each with a
// stream subscription of the paths, every update published as subscribe
// --nats publishes it. --listen serves /healthz and the collector's figures.
// SIGTERM releases the leases at once, for the others to take.
std::unique_ptr<Subcommand> MakeCollect();

}  // namespace probe
