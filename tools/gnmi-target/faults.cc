#include "tools/gnmi-target/faults.h"

#include "platform/base/named.h"

namespace gnmitarget {

grpc::Status Fault::Intercept(Rpc, grpc::ServerContext&, const Store&) const { return grpc::Status::OK; }
void Fault::RewriteGetRequest(gnmi::GetRequest&) const {}
void Fault::RewriteGetResponse(gnmi::GetResponse&) const {}
bool Fault::AnswerSet(const gnmi::SetRequest&, gnmi::SetResponse&) const { return false; }
bool Fault::AfterInitialUpdates(SubscribeStream&) const { return false; }
const gnmi::SubscribeResponse* Fault::RewriteSubscribeResponse(const StreamState&,
                                                               const gnmi::SubscribeResponse& response,
                                                               gnmi::SubscribeResponse&) const {
  return &response;
}
void Fault::BeforeSubscriptionEnds(const StreamState&, SubscribeStream&) const {}

bool FaultedStream::Read(gnmi::SubscribeRequest* request) {
  if (!stream_.Read(request)) return false;
  if (!read_ && request->has_subscribe()) state_.mode = request->subscribe().mode();
  read_ = true;
  return true;
}

bool FaultedStream::Write(const gnmi::SubscribeResponse& response, grpc::WriteOptions options) {
  gnmi::SubscribeResponse scratch;
  const gnmi::SubscribeResponse* sent = fault_.RewriteSubscribeResponse(state_, response, scratch);
  if (sent != nullptr && !stream_.Write(*sent, options)) return false;
  state_.synced = state_.synced || response.sync_response();
  return true;
}

namespace {

// Accepts every RPC and never answers: the sync server only reports a
// client's cancellation by polling.
class Silent final : public Fault {
 public:
  grpc::Status Intercept(Rpc, grpc::ServerContext& context, const Store& store) const override {
    while (!context.IsCancelled() && !store.stopped())
      store.WaitForChange(UINT64_MAX, Store::Clock::now() + std::chrono::milliseconds(50));
    return grpc::Status(grpc::StatusCode::CANCELLED, "cancelled");
  }
};

class GetError final : public Fault {
 public:
  grpc::Status Intercept(Rpc rpc, grpc::ServerContext&, const Store&) const override {
    if (rpc != Rpc::kGet) return grpc::Status::OK;
    return grpc::Status(grpc::StatusCode::INTERNAL, "simulated device failure");
  }
};

// Renames the last element of every answered path to a leaf the interfaces
// model does not have.
class UnknownPath final : public Fault {
 public:
  void RewriteGetResponse(gnmi::GetResponse& response) const override {
    for (gnmi::Notification& notification : *response.mutable_notification())
      for (gnmi::Update& update : *notification.mutable_update())
        if (update.path().elem_size() > 0)
          update.mutable_path()->mutable_elem(update.path().elem_size() - 1)->set_name("bogus");
  }
};

// Answers in JSON_IETF whatever encoding the client asked for.
class JsonIetf final : public Fault {
 public:
  void RewriteGetRequest(gnmi::GetRequest& request) const override { request.set_encoding(gnmi::JSON_IETF); }
};

class SubscribeError final : public Fault {
 public:
  bool AfterInitialUpdates(SubscribeStream& stream) const override {
    gnmi::SubscribeResponse response;
    // The field is deprecated in 0.7.0, yet devices still send it and clients must cope.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    gnmi::Error* error = response.mutable_error();
#pragma GCC diagnostic pop
    error->set_code(static_cast<uint32_t>(grpc::StatusCode::INTERNAL));
    error->set_message("simulated subscription failure");
    stream.Write(response);
    return true;
  }
};

// Keeps a ONCE stream open after its sync response until the client
// half-closes, as devices do that end a stream only when both sides have.
class OnceWaitsForHalfClose final : public Fault {
 public:
  void BeforeSubscriptionEnds(const StreamState& state, SubscribeStream& stream) const override {
    if (state.mode != gnmi::SubscriptionList::ONCE) return;
    gnmi::SubscribeRequest ignored;
    while (stream.Read(&ignored)) {
    }
  }
};

// Answers the polls of a POLL stream with their updates and no sync
// response; the initial updates still end with one.
class PollWithoutSync final : public Fault {
 public:
  const gnmi::SubscribeResponse* RewriteSubscribeResponse(const StreamState& state,
                                                          const gnmi::SubscribeResponse& response,
                                                          gnmi::SubscribeResponse&) const override {
    bool pollSync = state.mode == gnmi::SubscriptionList::POLL && state.synced && response.sync_response();
    return pollSync ? nullptr : &response;
  }
};

// Applies nothing and acknowledges every operation with op INVALID.
class SetResultsInvalid final : public Fault {
 public:
  bool AnswerSet(const gnmi::SetRequest& request, gnmi::SetResponse& response) const override {
    if (request.has_prefix()) *response.mutable_prefix() = request.prefix();
    for (const gnmi::Path& path : request.delete_()) invalid(response, path);
    for (const auto* updates : {&request.replace(), &request.update()})
      for (const gnmi::Update& update : *updates) invalid(response, update.path());
    return true;
  }

 private:
  static void invalid(gnmi::SetResponse& response, const gnmi::Path& path) {
    gnmi::UpdateResult& result = *response.add_response();
    *result.mutable_path() = path;
    result.set_op(gnmi::UpdateResult::INVALID);
  }
};

// Applies nothing and answers with a timestamp alone.
class SetResultsEmpty final : public Fault {
 public:
  bool AnswerSet(const gnmi::SetRequest&, gnmi::SetResponse&) const override { return true; }
};

// Sends every update, of Get and Subscribe, with its path and no value.
class ValuelessUpdate final : public Fault {
 public:
  void RewriteGetResponse(gnmi::GetResponse& response) const override {
    for (gnmi::Notification& notification : *response.mutable_notification()) clearValues(notification);
  }
  const gnmi::SubscribeResponse* RewriteSubscribeResponse(const StreamState&, const gnmi::SubscribeResponse& response,
                                                          gnmi::SubscribeResponse& scratch) const override {
    if (!response.has_update()) return &response;
    scratch = response;
    clearValues(*scratch.mutable_update());
    return &scratch;
  }

 private:
  static void clearValues(gnmi::Notification& notification) {
    for (gnmi::Update& update : *notification.mutable_update()) update.clear_val();
  }
};

// Answers a Get with its notifications emptied of updates, and a
// subscription with its sync responses alone: a device that has nothing there.
class EmptyAnswer final : public Fault {
 public:
  void RewriteGetResponse(gnmi::GetResponse& response) const override {
    for (gnmi::Notification& notification : *response.mutable_notification()) notification.clear_update();
  }
  const gnmi::SubscribeResponse* RewriteSubscribeResponse(const StreamState&, const gnmi::SubscribeResponse& response,
                                                          gnmi::SubscribeResponse&) const override {
    return response.has_update() ? nullptr : &response;
  }
};

template <typename T>
std::unique_ptr<Fault> make() {
  return std::make_unique<T>();
}

// Each mode by name, with what makes its fault.
constexpr base::Named<std::unique_ptr<Fault> (*)()> kFaultModes[] = {
    {"", make<Fault>},
    {"silent", make<Silent>},
    {"error", make<GetError>},
    {"unknown-path", make<UnknownPath>},
    {"json-ietf", make<JsonIetf>},
    {"subscribe-error", make<SubscribeError>},
    {"once-waits-for-half-close", make<OnceWaitsForHalfClose>},
    {"poll-without-sync", make<PollWithoutSync>},
    {"set-results-invalid", make<SetResultsInvalid>},
    {"set-results-empty", make<SetResultsEmpty>},
    {"valueless-update", make<ValuelessUpdate>},
    {"empty-answer", make<EmptyAnswer>},
};

}  // namespace

const std::vector<std::string>& FaultModes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& mode : kFaultModes)
      if (!mode.name.empty()) list.emplace_back(mode.name);
    return list;
  }();
  return names;
}

base::Result<std::unique_ptr<Fault>> NewFault(std::string_view mode) {
  if (const auto make = base::FindNamed(kFaultModes, mode)) return (*make)();
  std::string names;
  for (const std::string& name : FaultModes()) names += (names.empty() ? "" : ", ") + name;
  return base::InvalidArgumentError("unknown fault mode \"" + std::string(mode) + "\" (known: " + names + ")");
}

}  // namespace gnmitarget
