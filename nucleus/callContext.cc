/*
 * Puts typed values into a call context and takes them out again under fixed string keys. Each
 * writer returns a context holding the new entry, and the caller has to pass that one on. The
 * readers share one checked lookup; a missing config or options entry is an error, while a missing
 * set request or observer is a successful null.
 */
#include "nucleus/callContext.h"

#include <string>

namespace nucleus {

namespace {

constexpr const char* kConfig = "config";
constexpr const char* kSet = "set";
constexpr const char* kOpts = "opts";
constexpr const char* kObserver = "observer";

// Looks for the key before the type so that the two failures get different messages. T has to
// match the type the writer stored.
template <typename T>
base::Result<std::shared_ptr<T>> entry(const base::Context& ctx, const char* key, const char* typeName) {
  if (ctx.Value(key) == nullptr) {
    return base::InvalidArgumentError(std::string("call context has no \"") + key + "\" entry");
  }
  std::shared_ptr<T> value = ctx.ValueAs<T>(key);
  if (value == nullptr) {
    return base::InvalidArgumentError(std::string("call context entry \"") + key + "\" is not a " + typeName);
  }
  return value;
}

}  // namespace

base::Context WithConfig(const base::Context& ctx, std::shared_ptr<gnmi::Config> config) {
  return ctx.WithValue(kConfig, std::move(config));
}

base::Context WithSetRequest(const base::Context& ctx, std::shared_ptr<gnmi::SetRequest> request) {
  return ctx.WithValue(kSet, std::move(request));
}

base::Context WithSubscribeOptions(const base::Context& ctx, std::shared_ptr<gnmi::SubscribeOptions> options) {
  return ctx.WithValue(kOpts, std::move(options));
}

base::Context WithMessageObserver(const base::Context& ctx, MessageObserver observer) {
  // The observer arrives as a plain value, so it is wrapped to be read back through a shared
  // pointer like the other entries.
  return ctx.WithValue(kObserver, std::make_shared<MessageObserver>(std::move(observer)));
}

base::Result<std::shared_ptr<gnmi::Config>> ConfigOf(const base::Context& ctx) {
  return entry<gnmi::Config>(ctx, kConfig, "gnmi::Config");
}

base::Result<std::shared_ptr<gnmi::SubscribeOptions>> SubscribeOptionsOf(const base::Context& ctx) {
  return entry<gnmi::SubscribeOptions>(ctx, kOpts, "gnmi::SubscribeOptions");
}

base::Result<std::shared_ptr<gnmi::SetRequest>> SetRequestOf(const base::Context& ctx) {
  // Absence is handled first because entry would report it as an error.
  if (ctx.Value(kSet) == nullptr) return std::shared_ptr<gnmi::SetRequest>();
  return entry<gnmi::SetRequest>(ctx, kSet, "gnmi::SetRequest");
}

base::Result<std::shared_ptr<MessageObserver>> MessageObserverOf(const base::Context& ctx) {
  if (ctx.Value(kObserver) == nullptr) return std::shared_ptr<MessageObserver>();
  return entry<MessageObserver>(ctx, kObserver, "nucleus::MessageObserver");
}

}  // namespace nucleus
