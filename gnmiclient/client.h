#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gnmiclient/config.h"
#include "platform/base/context.h"
#include "platform/base/result.h"
#include "platform/gnmi/client.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// Connecting. Every function may be called from any thread; none keeps state.

// DialContext makes a client of the gNMI service over a new connection to
// cfg.Addr, owned by the client. The dial does not wait for the connection:
// an unreachable target shows as the first RPC's error. Options apply in this
// order: cfg.DialOptions, gzip when cfg.Compression is "gzip", the transport
// credentials (see internal/transportCredentials.h), the address split of
// internal/dialler.h, and a largest received message of 2147483647 bytes.
// Errors, no client:
//   the CheckMetadata error (platform/gnmi/metadata.h) of "username" and
//   "password" (when Username is set) or "authorization" (when Token is set),
//   first, since gRPC would abort on them at call time;
//   "unsupported compression option: %q" for any other non-empty Compression;
//   the file, certificate and key errors of transportCredentials;
//   "failed to dial: %s" when ctx is already over (its error text).
base::Result<std::unique_ptr<Client>> DialContext(const base::Context& ctx, const Config& cfg);

// Dial is DialContext with a context that never ends.
base::Result<std::unique_ptr<Client>> Dial(const Config& cfg);

// NewContext returns ctx when cfg.Username is empty; otherwise ctx with
// outgoing metadata of exactly "username" and "password" (also when the
// password is empty), replacing any metadata ctx carried. It never fails:
// credentials gRPC cannot carry make every RPC on the context fail with the
// CheckMetadata error, and DialContext refuses them up front.
base::Context NewContext(const base::Context& ctx, const Config& cfg);

// Requests. Pure functions of their arguments.

// The settings of one subscription; the caller fills it, the toolkit reads it.
struct SubscribeOptions {
  bool UpdatesOnly = false;
  std::string Prefix{};             // path text common to all paths; may be empty
  std::string Mode{};               // "" or "stream", "once", "poll"
  std::string StreamMode{};         // "" or "target_defined", "on_change", "sample"
  uint64_t SampleInterval = 0;      // nanoseconds
  bool SuppressRedundant = false;
  uint64_t HeartbeatInterval = 0;   // nanoseconds
  std::vector<std::vector<std::string>> Paths{};  // split path texts
  std::string Origin{};             // origin of every subscribed path
  std::string Target{};             // target of the prefix path; empty: none
  std::optional<::gnmi::Encoding> Encoding{};  // of the list; none: JSON
  uint64_t PollQuietInterval = 0;   // nanoseconds; > 0: a poll round also ends after this long without a response
};

// The operations of a SetRequest. A target applies every delete, then every
// replace, then every update, each kind in the order given.
enum class SetOperation { Delete, Replace, Update };

// One change of a SetRequest: a path text (see SplitPath) and, for a replace
// or an update, the value as JSON text (RFC 7951 for json_ietf).
struct SetChange {
  SetOperation Op = SetOperation::Update;
  std::string Path{};
  std::string Value{};  // unused for a delete
};

// The settings of one SetRequest; the caller fills it, the toolkit reads it.
struct SetOptions {
  std::string Prefix{};    // path text of the prefix; with Target empty too: no prefix
  std::string Origin{};    // origin of every changed path
  std::string Target{};    // target of the prefix path; empty: none
  std::string Encoding{};  // "" or "json_ietf": json_ietf_val; "json": json_val
  std::vector<SetChange> Changes{};
};

// NewGetRequest asks for paths (each split, see SplitPath) with encoding
// PROTO; every path gets origin, also when it is empty. The first parse error
// is returned unchanged, and no request.
base::Result<GetRequest> NewGetRequest(const std::vector<std::vector<std::string>>& paths, std::string_view origin);

// NewSubscribeRequest builds a subscription's first request: a list with the
// prefix path (present even when Prefix is empty), the list mode, UpdatesOnly
// and Encoding when set, and one subscription per path with the same mode and
// intervals.
// Errors, checked in this order: "subscribe mode (%s) invalid",
// "subscribe stream mode (%s) invalid", then parse errors of the prefix and of
// each path, unchanged.
base::Result<SubscribeRequest> NewSubscribeRequest(const SubscribeOptions& subscribeOptions);

// NewSetRequest builds one SetRequest: a delete per Delete change, a replace
// or an update per Replace or Update change (in the order given within each
// kind), its value carried unparsed as json_ietf_val, or json_val for the
// encoding "json". Every path gets Origin; the prefix (when Prefix or Target
// is set) gets Target. Errors, checked in this order: "set encoding (%s)
// invalid", then parse errors of the prefix and of each path, unchanged.
base::Result<SetRequest> NewSetRequest(const SetOptions& setOptions);

}  // namespace gnmi
