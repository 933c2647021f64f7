/*
 * Answers the gNMI calls of the simulated device. Each handler begins with admit, which records
 * the client's metadata, checks credentials and then asks the fault; a status other than OK from
 * it ends the call. Get resolves and encodes its paths inside the store's Read callback, Set
 * checks its request first and changes the tree inside Write, and Subscribe passes the stream on
 * to ServeSubscription behind a wrapper. Calls share the two records under mutex_ and the atomics
 * setCalls_ and trimDue_.
 */
#include "tools/gnmi-target/service.h"

#include <algorithm>
#include <chrono>

#include "tools/gnmi-target/encode.h"
#include "tools/gnmi-target/limits.h"
#include "tools/gnmi-target/paths.h"
#include "tools/gnmi-target/setRequest.h"
#include "tools/gnmi-target/subscription.h"

// gRPC consumes the "grpc-encoding" header before the application sees the
// metadata, and its public API offers no other view of a request's
// compression; the call object still knows it. Exported by libgrpc.
grpc_compression_algorithm grpc_call_test_only_get_compression_algorithm(grpc_call* call);

namespace gnmitarget {

namespace {

// One row of the Capabilities answer. The views point at string literals, which live as long as
// the program.
struct KnownModel {
  std::string_view name, organization, version;
};

// The models the example data follows, with the revisions it was written for.
constexpr KnownModel kKnownModels[] = {
    {"openconfig-interfaces", "OpenConfig working group", "2.4.3"},
    {"openconfig-types", "OpenConfig working group", "0.6.0"},
    {"openconfig-yang-types", "OpenConfig working group", "0.2.2"},
    {"ietf-interfaces", "IETF NETMOD (Network Modeling) Working Group", "2018-02-20"},
    {"iana-if-type", "IANA", "2017-01-19"},
    {"openconfig-system", "OpenConfig working group", "0.9.1"},
    {"openconfig-network-instance", "OpenConfig working group", "0.14.0"},
    {"openconfig-bgp", "OpenConfig working group", "6.0.0"},
    {"openconfig-platform", "OpenConfig working group", "0.12.2"},
    {"openconfig-acl", "OpenConfig working group", "1.1.1"},
};

// The code is carried over by its number, so base's error codes must be numbered as gRPC's are.
grpc::Status statusOf(const base::Error& err) {
  return grpc::Status(static_cast<grpc::StatusCode>(err.code()), err.message());
}

// A missing entry reads as empty text, so admit treats it like one sent empty. The key is built
// from pointer and size because a string_view need not end in a zero byte.
std::string metadataValue(const grpc::ServerContext& context, std::string_view name) {
  auto found = context.client_metadata().find(grpc::string_ref(name.data(), name.size()));
  if (found == context.client_metadata().end()) return {};
  return std::string(found->second.data(), found->second.size());
}

// Moves the leading elements that every update path shares into the
// prefix, leaving each update at least its last element.
void hoistCommonElems(gnmi::Notification& notification) {
  // For updates at /a/b/c and /a/b/d common starts at 2 and stays there: the prefix gets a and b,
  // the updates keep c and d. A single update also gives up all but its last element.
  if (notification.update_size() == 0) return;
  const gnmi::Path& first = notification.update(0).path();
  int common = first.elem_size() - 1;
  for (const gnmi::Update& update : notification.update()) {
    const gnmi::Path& path = update.path();
    // Bounds common by each path's length less one, so the shortest path also keeps an element. It
    // can only shrink from path to path.
    common = std::min(common, path.elem_size() - 1);
    for (int i = 0; i < common; ++i) {
      if (!SameElem(first.elem(i), path.elem(i))) {
        common = i;
        break;
      }
    }
  }
  // common is -1 when some path is empty, and 0 when nothing is shared.
  if (common <= 0) return;
  gnmi::Path* prefix = notification.mutable_prefix();
  // first refers to the first update's own path, so the elements must be copied before the next
  // line removes them.
  for (int i = 0; i < common; ++i) *prefix->add_elem() = first.elem(i);
  for (gnmi::Update& update : *notification.mutable_update()) update.mutable_path()->mutable_elem()->DeleteSubrange(0, common);
}

// Answers larger than this leave enough freed memory behind to hand back.
constexpr size_t kTrimAfterBytes = 16u << 20;

int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// The options are copied, but the store, the fault and the watchdog are held by reference and must
// outlive the service.
Service::Service(const TargetOptions& options, Encodings encodings, Store& store, const Fault& fault,
                 WriteWatchdog& watchdog)
    : options_(options), encodings_(std::move(encodings)), store_(store), fault_(fault), watchdog_(watchdog) {}

// Returns a copy made under the lock, since the next RPC overwrites the record.
base::Metadata Service::lastMetadata() const {
  std::lock_guard lock(mutex_);
  return lastMetadata_;
}

// Either "gzip" or empty. This and lastMetadata lock separately, so with RPCs running in between
// the two answers may come from different calls.
std::string Service::lastRequestCompression() const {
  std::lock_guard lock(mutex_);
  return lastCompression_;
}

grpc::Status Service::admit(grpc::ServerContext& context, Rpc rpc) {
  {
    // The copy is built before the lock is taken, so other calls wait only for the moves.
    // Recording comes before the credential checks, so a refused call shows up in the records too.
    base::Metadata metadata;
    for (const auto& [name, value] : context.client_metadata())
      metadata.emplace(std::string(name.data(), name.size()), std::string(value.data(), value.size()));
    std::lock_guard lock(mutex_);
    lastMetadata_ = std::move(metadata);
    lastCompression_ =
        grpc_call_test_only_get_compression_algorithm(context.c_call()) == GRPC_COMPRESS_GZIP ? "gzip" : "";
  }
  // An empty configured username turns this check off, the password included. The token is checked
  // on its own below, so a target with both configured demands both.
  if (!options_.username.empty() && (metadataValue(context, "username") != options_.username ||
                                     metadataValue(context, "password") != options_.password))
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid username or password");
  if (!options_.token.empty() && metadataValue(context, "authorization") != "Bearer " + options_.token)
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "invalid or missing bearer token");
  // The fault comes last and so sees only calls with valid credentials. What it returns becomes
  // admit's verdict.
  return fault_.Intercept(rpc, context, store_);
}

grpc::Status Service::Capabilities(grpc::ServerContext* context, const gnmi::CapabilityRequest*,
                                   gnmi::CapabilityResponse* response) {
  if (grpc::Status status = admit(*context, Rpc::kCapabilities); !status.ok()) return status;
  response->set_gnmi_version("0.7.0");
  for (gnmi::Encoding encoding : encodings_.served()) response->add_supported_encodings(encoding);
  for (const KnownModel& known : kKnownModels) {
    gnmi::ModelData* model = response->add_supported_models();
    model->set_name(std::string(known.name));
    model->set_organization(std::string(known.organization));
    model->set_version(std::string(known.version));
  }
  // Models of a loaded data file that the table does not know go without revision.
  for (const std::string& module : store_.topModules()) {
    auto known = std::find_if(std::begin(kKnownModels), std::end(kKnownModels),
                              [&](const KnownModel& model) { return model.name == module; });
    // Modules found in the table were added above; skipping them avoids naming a model twice.
    if (known == std::end(kKnownModels)) response->add_supported_models()->set_name(std::string(module));
  }
  return grpc::Status::OK;
}

grpc::Status Service::Get(grpc::ServerContext* context, const gnmi::GetRequest* request, gnmi::GetResponse* response) {
  if (grpc::Status status = admit(*context, Rpc::kGet); !status.ok()) return status;
  // gRPC hands over a const request, so the fault works on a copy.
  gnmi::GetRequest rewritten = *request;
  fault_.RewriteGetRequest(rewritten);
  if (grpc::Status status = answerGet(rewritten, *response); !status.ok()) return status;
  // Reached only by a successful answer; the fault cannot alter one that failed.
  fault_.RewriteGetResponse(*response);
  return grpc::Status::OK;
}

// One notification per requested path: PROTO one typed update per leaf, JSON
// and JSON_IETF one update per named node with its subtree. The answer's size
// is counted while it grows, so a request that would build a huge one stops early.
grpc::Status Service::answerGet(const gnmi::GetRequest& request, gnmi::GetResponse& response) {
  // This and the path checks need no device data, so they run before the store is read.
  if (base::Error err = encodings_.Check(request.encoding()); err) return statusOf(err);
  if (request.path_size() == 0) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "the GetRequest names no path");
  if (static_cast<size_t>(request.path_size()) > options_.maxPaths)
    return TooMany("the GetRequest names " + std::to_string(request.path_size()) + " paths", options_.maxPaths);
  // The matches point into the tree, so resolving and encoding both happen inside the callback.
  // The first path that fails ends the whole Get.
  return store_.Read([&](const DeviceData& data) {
    // Counts across all paths of the request, not per notification.
    size_t bytes = 0;
    for (const gnmi::Path& path : request.path()) {
      auto matches = Resolve(data.tree, request.prefix(), path);
      if (!matches.ok()) return statusOf(matches.error());
      gnmi::Notification& notification = *response.add_notification();
      notification.set_timestamp(nowNanos());
      for (Match& match : *matches) {
        // Remembers where this match's updates begin, so that the loop below adds only their sizes
        // and counts none twice.
        int first = notification.update_size();
        AppendMatchUpdates(data.tree, std::move(match), static_cast<gnmi::Encoding>(request.encoding()), notification);
        for (int i = first; i < notification.update_size(); ++i) bytes += notification.update(i).ByteSizeLong();
        // Set before the limit is tested, so an answer given up as too large also asks for a trim
        // once it has passed 16 MiB.
        if (bytes > kTrimAfterBytes) trimDue_ = true;
        // Tested after each match has been added, so the answer can pass the limit by at most the
        // last match.
        if (bytes > options_.maxAnswerBytes) return AnswerTooLarge(options_.maxAnswerBytes);
      }
      // Runs once the path's updates are complete, since a later one could share fewer elements.
      if (options_.prefixedNotifications) hoistCommonElems(notification);
      const std::string& origin = path.origin().empty() ? request.prefix().origin() : path.origin();
      // Without an origin or target the prefix is left alone, so it stays unset unless elements
      // were moved into it.
      if (!origin.empty() || !request.prefix().target().empty()) {
        notification.mutable_prefix()->set_origin(origin);
        notification.mutable_prefix()->set_target(request.prefix().target());
      }
    }
    return grpc::Status::OK;
  });
}

grpc::Status Service::Set(grpc::ServerContext* context, const gnmi::SetRequest* request, gnmi::SetResponse* response) {
  // Counted before admit, so refused Sets are included.
  ++setCalls_;
  if (grpc::Status status = admit(*context, Rpc::kSet); !status.ok()) return status;
  if (options_.readOnly) return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "this target is read-only");
  size_t operations = static_cast<size_t>(request->delete__size() + request->replace_size() + request->update_size());
  if (operations > options_.maxPaths)
    return TooMany("the SetRequest holds " + std::to_string(operations) + " operations", options_.maxPaths);
  // A client that gave up has no answer to read: apply nothing once its
  // deadline has passed, also while the Set waited for the lock.
  auto expired = [&] { return context->deadline() <= std::chrono::system_clock::now(); };
  // Made once for both deadline checks: the one right below and the one under the write lock.
  const base::Error lateError =
      base::DeadlineExceededError("the call's deadline passed before the Set was applied; nothing changed");
  if (expired()) return statusOf(lateError);
  // Serves the answer a fault may give next. On the normal way the Swap below replaces it with the
  // time Apply set.
  response->set_timestamp(nowNanos());
  if (fault_.AnswerSet(*request, *response)) return grpc::Status::OK;
  // Every check needs the request and the model alone, so it is made before the lock.
  auto checked = CheckedSet::Check(*request, encodings_);
  if (!checked.ok()) return statusOf(checked.error());
  // Starts as the deadline error. If the callback finds the deadline passed, it leaves applied
  // untouched and the call ends with that error.
  base::Result<gnmi::SetResponse> applied = lateError;
  store_.Write([&](yang::DataTree& tree, Written& written) {
    if (!expired()) applied = checked->Apply(tree, written);
  });
  if (!applied.ok()) return statusOf(applied.error());
  response->Swap(&*applied);
  return grpc::Status::OK;
}

grpc::Status Service::Subscribe(grpc::ServerContext* context,
                                grpc::ServerReaderWriter<gnmi::SubscribeResponse, gnmi::SubscribeRequest>* stream) {
  if (grpc::Status status = admit(*context, Rpc::kSubscribe); !status.ok()) return status;
  // ServeSubscription sees only this wrapper, not the stream itself.
  FaultedStream faulted(*stream, fault_);
  grpc::Status status = ServeSubscription(*context, faulted, store_, fault_,
                                          {encodings_, options_.maxPaths, options_.maxAnswerBytes, watchdog_});
  // Only a subscription that ended well gets this last call of the fault; one that failed returns
  // its status at once.
  if (status.ok()) fault_.BeforeSubscriptionEnds(faulted.state(), faulted);
  // Set however the subscription ended, but not for a call that admit refused.
  trimDue_ = true;
  return status;
}

}  // namespace gnmitarget
