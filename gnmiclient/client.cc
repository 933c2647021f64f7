#include "gnmiclient/client.h"

#include <limits>
#include <optional>
#include <utility>

#include "gnmiclient/internal/dialler.h"
#include "gnmiclient/path.h"
#include "gnmiclient/internal/transportCredentials.h"
#include "platform/base/quote.h"

namespace gnmi {

namespace {

constexpr int kMaxReceiveMessageSize = std::numeric_limits<int32_t>::max();

constexpr std::pair<std::string_view, SubscriptionList::Mode> kListModes[] = {
    {"", SubscriptionList::STREAM},
    {"stream", SubscriptionList::STREAM},
    {"once", SubscriptionList::ONCE},
    {"poll", SubscriptionList::POLL},
};

constexpr std::pair<std::string_view, SubscriptionMode> kSubscriptionModes[] = {
    {"", TARGET_DEFINED},
    {"target_defined", TARGET_DEFINED},
    {"on_change", ON_CHANGE},
    {"sample", SAMPLE},
};

template <typename Mode, size_t N>
std::optional<Mode> lookupMode(const std::pair<std::string_view, Mode> (&table)[N], std::string_view text) {
  for (const auto& [name, mode] : table) {
    if (name == text) return mode;
  }
  return std::nullopt;
}

}  // namespace

base::Result<std::unique_ptr<Client>> DialContext(const base::Context& ctx, const Config& cfg) {
  grpc::ChannelArguments args;
  for (const DialOption& option : cfg.DialOptions) option(args);
  if (!cfg.Compression.empty()) {
    if (cfg.Compression != "gzip") {
      return base::UnknownError("unsupported compression option: " + base::Quote(cfg.Compression));
    }
    args.SetCompressionAlgorithm(GRPC_COMPRESS_GZIP);
  }
  base::Result<std::shared_ptr<grpc::ChannelCredentials>> credentials = transportCredentials(cfg);
  if (!credentials.ok()) return credentials.error();
  args.SetMaxReceiveMessageSize(kMaxReceiveMessageSize);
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
    path->set_origin(std::string(origin));
    *request.add_path() = std::move(*path);
  }
  return request;
}

base::Result<SubscribeRequest> NewSubscribeRequest(const SubscribeOptions& subscribeOptions) {
  const std::optional<SubscriptionList::Mode> listMode = lookupMode(kListModes, subscribeOptions.Mode);
  if (!listMode) return base::UnknownError("subscribe mode (" + subscribeOptions.Mode + ") invalid");
  const std::optional<SubscriptionMode> mode = lookupMode(kSubscriptionModes, subscribeOptions.StreamMode);
  if (!mode) return base::UnknownError("subscribe stream mode (" + subscribeOptions.StreamMode + ") invalid");
  base::Result<Path> prefix = ParseGNMIElements(SplitPath(subscribeOptions.Prefix));
  if (!prefix.ok()) return prefix.error();
  if (!subscribeOptions.Target.empty()) prefix->set_target(subscribeOptions.Target);

  SubscribeRequest request;
  SubscriptionList& list = *request.mutable_subscribe();
  *list.mutable_prefix() = std::move(*prefix);
  list.set_mode(*listMode);
  list.set_updates_only(subscribeOptions.UpdatesOnly);
  list.mutable_subscription()->Reserve(static_cast<int>(subscribeOptions.Paths.size()));
  for (const std::vector<std::string>& elements : subscribeOptions.Paths) {
    base::Result<Path> path = ParseGNMIElements(elements);
    if (!path.ok()) return path.error();
    path->set_origin(subscribeOptions.Origin);
    Subscription& subscription = *list.add_subscription();
    *subscription.mutable_path() = std::move(*path);
    subscription.set_mode(*mode);
    subscription.set_sample_interval(subscribeOptions.SampleInterval);
    subscription.set_suppress_redundant(subscribeOptions.SuppressRedundant);
    subscription.set_heartbeat_interval(subscribeOptions.HeartbeatInterval);
  }
  return request;
}

}  // namespace gnmi
