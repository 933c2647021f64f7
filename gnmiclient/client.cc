/*
 * Opens client connections from a Config and turns option structs into gNMI request messages.
 * DialContext checks the credentials, collects the channel arguments, loads the transport
 * credentials and only then creates the channel that the Client takes over. The request builders
 * need no connection: they first resolve option names through the constant tables, then parse the
 * paths, and give up at the first error, so a caller never gets a half-built request. Login data
 * takes two routes: NewContext puts the user name and password on a context, while the token
 * belongs to the channel's credentials.
 */
#include "gnmiclient/client.h"

#include <limits>
#include <optional>
#include <utility>

#include "gnmiclient/internal/accessTokenCred.h"
#include "gnmiclient/internal/dialler.h"
#include "gnmiclient/path.h"
#include "gnmiclient/internal/transportCredentials.h"
#include "platform/base/named.h"
#include "platform/base/quote.h"
#include "platform/gnmi/metadata.h"

namespace gnmi {

namespace {

// gRPC refuses received messages above 4 MB unless told otherwise, which a large subscription
// update or Get answer can exceed.
constexpr int kMaxReceiveMessageSize = std::numeric_limits<int32_t>::max();

// The empty name has a row of its own, so an unset option takes its default through the same
// lookup, and a name that finds no row is an error for the caller.
constexpr base::Named<SubscriptionList::Mode> kListModes[] = {
    {"", SubscriptionList::STREAM},
    {"stream", SubscriptionList::STREAM},
    {"once", SubscriptionList::ONCE},
    {"poll", SubscriptionList::POLL},
};

constexpr base::Named<SubscriptionMode> kSubscriptionModes[] = {
    {"", TARGET_DEFINED},
    {"target_defined", TARGET_DEFINED},
    {"on_change", ON_CHANGE},
    {"sample", SAMPLE},
};

// Where a JSON value travels in a TypedValue, by encoding name.
using JsonField = std::string* (TypedValue::*)();
// Holding the accessor itself lets NewSetRequest choose the field once and use it for each value;
// calling it also selects that member of the TypedValue oneof.
constexpr base::Named<JsonField> kSetEncodings[] = {
    {"", &TypedValue::mutable_json_ietf_val},
    {"json_ietf", &TypedValue::mutable_json_ietf_val},
    {"json", &TypedValue::mutable_json_val},
};

// The credentials of cfg as the headers they travel in: gRPC aborts on a
// header it cannot carry, so they are refused before anything is dialled.
base::Error checkCredentials(const Config& cfg) {
  // The password is checked even when empty because NewContext sends the two together; without a
  // user name neither is sent.
  if (!cfg.Username.empty()) {
    if (base::Error err = CheckMetadata("username", cfg.Username); err) return err;
    if (base::Error err = CheckMetadata("password", cfg.Password); err) return err;
  }
  // Checks the whole header value, "Bearer abc" for the token abc, just as GetMetadata will send
  // it.
  if (!cfg.Token.empty()) return CheckMetadata("authorization", newAccessTokenCredential(cfg.Token)->bearerToken());
  return {};
}

}  // namespace

base::Result<std::unique_ptr<Client>> DialContext(const base::Context& ctx, const Config& cfg) {
  if (base::Error err = checkCredentials(cfg); err) return err;
  grpc::ChannelArguments args;
  // Has to stay ahead of the toolkit's own settings, or those would win over the caller's.
  for (const DialOption& option : cfg.DialOptions) option(args);
  if (!cfg.Compression.empty()) {
    // The match is exact, so "GZIP" is refused.
    if (cfg.Compression != "gzip") {
      return base::UnknownError("unsupported compression option: " + base::Quote(cfg.Compression));
    }
    args.SetCompressionAlgorithm(GRPC_COMPRESS_GZIP);
  }
  base::Result<std::shared_ptr<grpc::ChannelCredentials>> credentials = transportCredentials(cfg);
  if (!credentials.ok()) return credentials.error();
  args.SetMaxReceiveMessageSize(kMaxReceiveMessageSize);
  // The context is looked at once, after the settings, so a bad setting is reported even when ctx
  // is already over. It is not passed on to the channel, and ending it later leaves the client
  // alone.
  if (base::Error err = ctx.Err(); err) return base::Error::New("failed to dial: " + err.message(), err.code());
  return std::make_unique<Client>(dialChannel(cfg.Addr, *credentials, args));
}

base::Result<std::unique_ptr<Client>> Dial(const Config& cfg) { return DialContext(base::Context::Background(), cfg); }

base::Context NewContext(const base::Context& ctx, const Config& cfg) {
  if (cfg.Username.empty()) return ctx;
  return ctx.WithOutgoingMetadata({{"username", cfg.Username}, {"password", cfg.Password}});
}

base::Result<GetRequest> NewGetRequest(const std::vector<std::vector<std::string>>& paths, std::string_view origin) {
  GetRequest request;
  request.set_encoding(PROTO);
  request.mutable_path()->Reserve(static_cast<int>(paths.size()));
  for (const std::vector<std::string>& elements : paths) {
    base::Result<Path> path = ParseGNMIElements(elements);
    if (!path.ok()) return path.error();
    // Overwrites whatever origin the parse left, even with an empty one.
    path->set_origin(std::string(origin));
    *request.add_path() = std::move(*path);
  }
  return request;
}

base::Result<SubscribeRequest> NewSubscribeRequest(const SubscribeOptions& subscribeOptions) {
  const std::optional<SubscriptionList::Mode> listMode = base::FindNamed(kListModes, subscribeOptions.Mode);
  if (!listMode) return base::UnknownError("subscribe mode (" + subscribeOptions.Mode + ") invalid");
  const std::optional<SubscriptionMode> mode = base::FindNamed(kSubscriptionModes, subscribeOptions.StreamMode);
  if (!mode) return base::UnknownError("subscribe stream mode (" + subscribeOptions.StreamMode + ") invalid");
  base::Result<Path> prefix = ParseGNMIElements(SplitPath(subscribeOptions.Prefix));
  if (!prefix.ok()) return prefix.error();
  if (!subscribeOptions.Target.empty()) prefix->set_target(subscribeOptions.Target);

  SubscribeRequest request;
  // A reference into request, so filling list fills the message.
  SubscriptionList& list = *request.mutable_subscribe();
  *list.mutable_prefix() = std::move(*prefix);
  list.set_mode(*listMode);
  list.set_updates_only(subscribeOptions.UpdatesOnly);
  if (subscribeOptions.Encoding) list.set_encoding(*subscribeOptions.Encoding);
  list.mutable_subscription()->Reserve(static_cast<int>(subscribeOptions.Paths.size()));
  // No paths is not an error here: the list then goes out without subscriptions.
  for (const std::vector<std::string>& elements : subscribeOptions.Paths) {
    base::Result<Path> path = ParseGNMIElements(elements);
    if (!path.ok()) return path.error();
    path->set_origin(subscribeOptions.Origin);
    Subscription& subscription = *list.add_subscription();
    *subscription.mutable_path() = std::move(*path);
    subscription.set_mode(*mode);
    // The intervals are copied whatever the mode is; no combination is checked here.
    subscription.set_sample_interval(subscribeOptions.SampleInterval);
    subscription.set_suppress_redundant(subscribeOptions.SuppressRedundant);
    subscription.set_heartbeat_interval(subscribeOptions.HeartbeatInterval);
  }
  return request;
}

base::Result<SetRequest> NewSetRequest(const SetOptions& setOptions) {
  const std::optional<JsonField> valueField = base::FindNamed(kSetEncodings, setOptions.Encoding);
  if (!valueField) return base::UnknownError("set encoding (" + setOptions.Encoding + ") invalid");
  SetRequest request;
  // With only a target set, the prefix is parsed from empty text and exists to carry that target.
  if (!setOptions.Prefix.empty() || !setOptions.Target.empty()) {
    base::Result<Path> prefix = ParseGNMIElements(SplitPath(setOptions.Prefix));
    if (!prefix.ok()) return prefix.error();
    prefix->set_target(setOptions.Target);
    *request.mutable_prefix() = std::move(*prefix);
  }
  // Changes are sorted into one list per operation, which loses the order between kinds: update a,
  // delete b, update c becomes deletes b and updates a, c.
  for (const SetChange& change : setOptions.Changes) {
    base::Result<Path> path = ParseGNMIElements(SplitPath(change.Path));
    if (!path.ok()) return path.error();
    path->set_origin(setOptions.Origin);
    if (change.Op == SetOperation::Delete) {
      *request.add_delete_() = std::move(*path);
      continue;
    }
    // In the value assignment below, one star of the pair belongs to the ->* operator and the
    // other unwraps the optional; the leading star reaches the string to be set.
    Update& update = change.Op == SetOperation::Replace ? *request.add_replace() : *request.add_update();
    *update.mutable_path() = std::move(*path);
    *(update.mutable_val()->**valueField)() = change.Value;
  }
  return request;
}

}  // namespace gnmi
