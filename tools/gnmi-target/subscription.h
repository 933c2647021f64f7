#pragma once

#include <grpcpp/grpcpp.h>

#include "tools/gnmi-target/encodings.h"
#include "tools/gnmi-target/faults.h"
#include "tools/gnmi-target/store.h"
#include "tools/gnmi-target/writeWatchdog.h"

namespace gnmitarget {

// Serves one Subscribe stream to its end and returns the status that ends it.
// ONCE: initial updates, sync response, end. POLL: the same on the first
// request and on every poll, until the client closes. STREAM: initial
// updates and sync response, then SAMPLE subscriptions every sample_interval
// (0: every second; suppress_redundant sends changed leaves only) and
// ON_CHANGE subscriptions when leaves change, from the store's change feed
// (store.h), in rounds at most 5 ms apart; TARGET_DEFINED is ON_CHANGE. A heartbeat_interval resends every leaf that often. Updates go
// one Update per leaf in the list's encoding, one Notification per node a
// path names. updates_only skips the initial updates.
//
// Bounds: at most maxPaths subscriptions in the list, at most maxAnswerBytes
// in one round of updates (RESOURCE_EXHAUSTED beyond), and every write under
// the watchdog, so a client that stops reading loses its stream.
struct SubscribeRules {
  const Encodings& encodings;
  size_t maxPaths;
  size_t maxAnswerBytes;
  WriteWatchdog& watchdog;
};

grpc::Status ServeSubscription(grpc::ServerContext& context, SubscribeStream& stream, const Store& store,
                               const Fault& fault, const SubscribeRules& rules);

}  // namespace gnmitarget
